#pragma once

#include "FakeUserDialogs.h"
#include "UExportFlow.h"
#include "UFirmwareImport.h"
#include "UMapChooser.h"
#include "UObjSessions.h"
#include "UPointViewModel.h"
#include "USettingsModel.h"
#include "USilentSessionView.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Every window the flows talk to, in one fake: answers are queued, everything asked, shown and
// called is recorded in order (TFakeUserDialogs). SaveSession goes to the real session object.
class TFakeWindows : public IFirmwareImportView,
                     public IExportView,
                     public IMapChooserView,
                     public ISettingsView,
                     public IPointViewHost,
                     public TFakeUserDialogs {
public:
    TObjSessions* Sessions = nullptr;
    std::function<void()> OnMapChooser;

    void ShowMapChooser() override;
    void SaveSession() override;
    void ModelChanged() override { Calls.append(QStringLiteral("ModelChanged")); }
    void RecalcGridColors(bool Refresh) override;
    void PointChanged(int RtNum) override;
};

// A tuner in a temporary program folder with a running session.
class FlowTest : public ::testing::Test {
protected:
    QTemporaryDir Home;
    QString SessionDir, LogDir;
    TSilentSessionView SessionView;
    std::unique_ptr<TTunerState> State;
    std::unique_ptr<TObjSessions> Sessions;
    TFakeWindows Windows;

    void SetUp() override;
    void TearDown() override;

    // A kept sample, as live handling gives it: to its point and the session log.
    void Keep(uint8_t point, uint16_t rpm, uint8_t dros, float air, float koef, uint32_t time = 0);
    uint32_t Hits() const;
    QString SessionBase() const { return State->GetSettings().Session.LastName; }
    QByteArray SessionFiles() const;
};

// Everything a failed import must leave as it was.
struct TTunerSnapshot {
    const TObjCtpProgram* Active = nullptr;
    bool Imported = false;
    QString ProgName;
    std::vector<uint32_t> Hits;
    std::vector<uint16_t> FirmwareBcn;
    QByteArray Files;

    static TTunerSnapshot Take(const TTunerState& state, const QByteArray& files);
    bool operator==(const TTunerSnapshot&) const = default;
};

// A small executable shell script (the stand-in for outside programs).
QString WriteScript(const QString& path, const QByteArray& body);
