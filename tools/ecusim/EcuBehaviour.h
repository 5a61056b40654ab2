#pragma once

#include "EcuEngineModel.h"
#include "EcuFrames.h"

#include <cstdint>
#include <random>
#include <vector>

struct TEcuBehaviourOptions {
    // Refuse StartDiagnosticSession at any speed but the standard one.
    bool RefuseSpeed = false;
    // Refuse StartDiagnosticSession once data has been read, until StopDiagnosticSession.
    bool StrictSession = false;
    // Chance of a negative answer in place of a positive one.
    double Negative = 0;
    // Answer this many requests, then nothing; negative: answer forever.
    int64_t SilentAfter = -1;
    int32_t StandardSpeed = 10400;
    uint32_t Seed = 1;
};

struct TEcuReply {
    std::vector<uint8_t> Frame; // empty: the ECU stays silent
    int32_t SpeedAfter = 0;     // the ECU's line speed once the answer is out
};

// The ECU's protocol: StartCommunication, StartDiagnosticSession (standard speed, 38400 or
// 57600), ReadDataByLocalIdentifier 01, StopDiagnosticSession, StopCommunication, and a
// negative answer to anything else. No I/O: the pty server feeds it requests.
class TEcuBehaviour {
public:
    TEcuBehaviour(const TEcuBehaviourOptions& Options, const TEcuEngineModel& Model);

    TEcuReply Handle(const TEcuRequest& Request, double ModelSeconds);
    // The wake-up pattern or a long silence: back to the standard speed, no session.
    void Reset();
    int32_t Speed() const { return LineSpeed; }
    // The chance of a negative answer from now on.
    void SetNegative(double Chance) { Options.Negative = Chance; }

    bool Communication = false;
    bool Session = false;
    bool DataRead = false;
    uint64_t Requests = 0;
    uint64_t Answers = 0;
    uint64_t DataAnswers = 0;

private:
    TEcuBehaviourOptions Options;
    const TEcuEngineModel& Model;
    int32_t LineSpeed = 10400;
    std::mt19937 Random;

    std::vector<uint8_t> Positive(const TEcuRequest& Request, double ModelSeconds,
                                  int32_t& SpeedAfter, bool& Long);
};
