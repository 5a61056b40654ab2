#pragma once

#include "UObjLogItem.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// The wideband's readings of a log's samples live beside the log, in the same name plus
// ".wb": other programs read our logs by their documented columns, and a column of our own
// would disturb those that count them. A log written without a wideband has no such file.
// One line per sample that carried a reading, in the log's order: the sample's key (which
// finds its line of the log again, whatever the log's layout), the controller's state, the
// lambda, and whether the reading corrected what the sample taught (a session's kept samples
// learn again from it).
QString WidebandSidecarPath(const QString& LogPath);

// Appends the sample's line (with CR LF); nothing for a sample without a wideband.
void AppendWidebandLine(QByteArray& Out, const TObjLogItem& LogItem);

// A hash of the sample as the session log writes it: the same for the sample that was written
// and the one read back from any of our logs (their always-written columns are the session's).
uint32_t WidebandSampleKey(const TObjLogItem& LogItem);

struct TWidebandRow {
    uint32_t Key = 0;
    uint8_t State = 0;
    float Lambda = 0;
    bool Used = false;
};

// The rows of a log's sidecar. No file: true and no rows. A broken line is skipped and
// counted in Broken (a line cut by a crash, a hand edit): the rest still belongs to its samples.
bool ReadWidebandSidecar(const QString& LogPath, std::vector<TWidebandRow>* Rows,
                         int* Broken = nullptr, QString* Error = nullptr);

// Gives the samples of a log, in order, the readings of its sidecar: a row belongs to the next
// sample with its key. A sample with none keeps no wideband.
class TWidebandMatcher {
public:
    explicit TWidebandMatcher(std::vector<TWidebandRow> Rows) : Rows(std::move(Rows)) {}
    void Apply(TObjLogItem& LogItem);
    bool Empty() const { return Rows.empty(); }
    // The sidecar of a log just read: every sample of List gets its reading.
    static void ApplyTo(const QString& LogPath, TObjLogList& List);
    size_t Matched() const { return Next; }

private:
    std::vector<TWidebandRow> Rows;
    size_t Next = 0;
};
