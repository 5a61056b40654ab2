#pragma once

#include "IUserDialogs.h"
#include "UCteExport.h"
#include "UTunerState.h"

#include <QString>

// What the CTP export needs of its window: the save dialog ("Экспорт обучения...") and a
// message box.
class IExportView : public virtual IUserDialogs {};

// What the window does after "Экспорт".
enum class TExportResult { Close, StayOpen };

// The export window's logic: the chosen table (kept while the tuner runs, since the window is
// created once), the proposed name, the remembered folder and the write.
class TExportFlow {
public:
    TExportFlow(TTunerState& State, IExportView& View);

    // "Поправка циклового наполнения" is chosen when the window is first shown.
    TCteTables Choice = TCteTables::Pcn;

    // "Экспорт": asks for the file and writes it. A cancelled dialog, a file that cannot be
    // written or preparation options out of range (both reported with a message) leave the
    // window open.
    TExportResult Export();
    TFileDialogRequest SaveDialog() const;

    // "Подготовка таблиц": the options live in the settings (section ExportPrepare).
    TPrepareOptions& Options() { return State.GetSettings().Prepare; }
    // The tables as "Экспорт" would write them now, and what happened to their points, one
    // line per chosen table ("ПЦН: обучено 12, заполнено 3, ...").
    TPreparedCte Preview() const;
    QString CountsText() const;

private:
    TTunerState& State;
    IExportView& View;
};

// The message for a file that could not be written.
QString ExportWriteFailedText(const QString& Path, const QString& Reason);
