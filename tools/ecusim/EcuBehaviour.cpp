#include "EcuBehaviour.h"

namespace {
std::vector<uint8_t> NegativeAnswer(uint8_t service, uint8_t code) {
    return {0x7F, service, code};
}
constexpr uint8_t kGeneralReject = 0x10;
constexpr uint8_t kServiceNotSupported = 0x11;
constexpr uint8_t kSubFunctionNotSupported = 0x12;
constexpr uint8_t kConditionsNotCorrect = 0x22;
} // namespace

TEcuBehaviour::TEcuBehaviour(const TEcuBehaviourOptions& Options, const TEcuEngineModel& Model)
    : Options(Options), Model(Model), LineSpeed(Options.StandardSpeed), Random(Options.Seed) {}

void TEcuBehaviour::Reset() {
    LineSpeed = Options.StandardSpeed;
    Session = false;
    Communication = false;
}

TEcuReply TEcuBehaviour::Handle(const TEcuRequest& Request, double ModelSeconds) {
    TEcuReply reply;
    reply.SpeedAfter = LineSpeed;
    if (Request.Target != 0x10) return reply; // addressed to another unit
    ++Requests;
    if (Options.SilentAfter >= 0 && static_cast<int64_t>(Answers) >= Options.SilentAfter)
        return reply;

    bool longLength = false;
    int32_t speedAfter = LineSpeed;
    std::vector<uint8_t> body = Positive(Request, ModelSeconds, speedAfter, longLength);
    if (body[0] != 0x7F && Options.Negative > 0 &&
        std::uniform_real_distribution<double>(0, 1)(Random) < Options.Negative) {
        body = NegativeAnswer(Request.Service, kConditionsNotCorrect);
        speedAfter = LineSpeed;
        longLength = false;
    }
    if (body[0] == 0x61) ++DataAnswers;
    ++Answers;
    reply.Frame = EcuAnswerFrame(body, longLength);
    reply.SpeedAfter = speedAfter;
    LineSpeed = speedAfter;
    return reply;
}

std::vector<uint8_t> TEcuBehaviour::Positive(const TEcuRequest& Request, double ModelSeconds,
                                             int32_t& SpeedAfter, bool& Long) {
    const uint8_t service = Request.Service;
    switch (service) {
    case 0x81:
        Communication = true;
        return {0xC1, 0x6B, 0x8F};
    case 0x10: {
        if (Request.Data.size() != 2 || Request.Data[0] != 0x81)
            return NegativeAnswer(service, kSubFunctionNotSupported);
        if (Options.StrictSession && DataRead) return NegativeAnswer(service, kGeneralReject);
        const uint8_t code = Request.Data[1];
        int32_t speed = 0;
        if (code == 0x0A)
            speed = Options.StandardSpeed;
        else if (code == 0x26 && !Options.RefuseSpeed)
            speed = 38400;
        else if (code == 0x39 && !Options.RefuseSpeed)
            speed = 57600;
        if (speed == 0) return NegativeAnswer(service, kSubFunctionNotSupported);
        Session = true;
        SpeedAfter = speed;
        return {0x50, 0x81};
    }
    case 0x21: {
        if (Request.Data.size() != 1 || Request.Data[0] != 0x01)
            return NegativeAnswer(service, kSubFunctionNotSupported);
        DataRead = true;
        // Real units send this answer with a separate length byte.
        Long = true;
        return Model.LiveData(ModelSeconds);
    }
    case 0x20:
        Session = false;
        DataRead = false;
        return {0x60};
    case 0x82:
        Communication = false;
        Session = false;
        SpeedAfter = Options.StandardSpeed;
        return {0xC2};
    default:
        return NegativeAnswer(service, kServiceNotSupported);
    }
}
