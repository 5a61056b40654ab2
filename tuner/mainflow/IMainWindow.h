#pragma once

#include "IUserDialogs.h"
#include "UStudyStatus.h"

#include <QByteArray>
#include <QString>

class TStudyPanel;

// The "Текущая точка" box of one point.
struct TCurrentPointTexts {
    QString Caption = QStringLiteral("Текущая точка");
    QString BcnLog = QStringLiteral("100");
    QString BcnProg = QStringLiteral("100");
    QString PcnLog = QStringLiteral("1.000");
    QString PcnProg = QStringLiteral("1.000");
    QString Koef = QStringLiteral("1.000");
};

// The panels of the status bar, left to right.
enum class TStatusPanel {
    StatusCaption,   // "Статус"
    Connection,      // the link's state
    SessionCaption,  // "Сессия:"
    Session,         // the session's name
    FirmwareCaption, // "Прошивка:"
    Firmware,        // the firmware's name
    Wideband,        // the wideband's AFR, lambda and state; hidden (empty) without one
    Error,           // the link's last error
};
inline constexpr int kStatusPanelCount = 8;

// A re-learning run as its progress dialog shows it; Running false closes the dialog.
struct TRelearnProgress {
    bool Running = false;
    QString Caption;
    int Permille = 0; // 0..1000
};

// The "Правка" menu: each item's text names the step it takes back or does again.
struct TEditMenu {
    QString UndoCaption = QStringLiteral("Отменить");
    bool UndoEnabled = false;
    QString RedoCaption = QStringLiteral("Повторить");
    bool RedoEnabled = false;
};

// What the main window's logic asks of the widgets: show a state; and ask a question or pick a
// file (IUserDialogs). The window implements it; tests fake it, so every flow of the main window
// runs without a display.
class IMainWindow : public virtual IUserDialogs {
public:
    virtual void ShowCaption(const QString& Caption) = 0;
    virtual void ShowStatusPanel(TStatusPanel Panel, const QString& Text) = 0;
    // The view's title and bold buttons (from the grid model).
    virtual void ShowGridView() = 0;
    // Draws the grid again from the grid model.
    virtual void RepaintGrid() = 0;
    // The program moved the grid's selection (the flow's) to a data cell (throttle and RPM
    // index), not as the user's choice: the grid draws it there.
    virtual void SelectGridCell(int Col, int Row) = 0;
    virtual void ShowCurrentPoint(const TCurrentPointTexts& Texts) = 0;
    virtual void ShowStudyPanel(const TStudyPanel& Panel) = 0;
    virtual void ShowStatusLine(const TStatusLine& Line) = 0;
    // "Старт" or "Стоп" on the menu bar; the settings pages that cannot change while running.
    virtual void ShowDiagnosticRunning(bool Running) = 0;
    // Closes an open menu or popup (the grid follows the live point again).
    virtual void CloseMenus() = 0;
    // The firmware map chooser, modal.
    virtual void ShowMapChooser() = 0;
    virtual void ShowRelearnProgress(const TRelearnProgress& Progress) = 0;
    // The grid as drawn, as a PNG image; empty when it could not be made.
    virtual QByteArray GridPicture() = 0;
    virtual void StatusLogAdded(const QString& Line) { Q_UNUSED(Line); }
    // A live sample was kept by point RtNum (after the point has it).
    virtual void PointSampleKept(int RtNum) { Q_UNUSED(RtNum); }
    // The "Правка" menu's items changed (their shortcuts work with the menu closed).
    virtual void ShowEditMenu(const TEditMenu& Menu) { Q_UNUSED(Menu); }
};
