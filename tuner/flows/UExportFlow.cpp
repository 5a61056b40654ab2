/*
 * Runs the export of the learned tables: it checks the preparation options, asks the view for a
 * path and hands the write to ExportCte. Choice governs the proposed name, the written tables and
 * the lines of the counts text. Preview prepares the tables from the current points, settings and
 * locks without writing a file, and CountsText is built on it.
 */
#include "UExportFlow.h"

#include "UPreparedHint.h"

#include <QDir>

TExportFlow::TExportFlow(TTunerState& State, IExportView& View) : State(State), View(View) {}

QString ExportWriteFailedText(const QString& Path, const QString& Reason) {
    return QStringLiteral("Не удалось записать файл экспорта ") + u'"' +
           QDir::toNativeSeparators(Path) + u'"' + QStringLiteral(" (") + Reason + u')';
}

TFileDialogRequest TExportFlow::SaveDialog() const {
    TFileDialogRequest r;
    r.Title = QStringLiteral("Экспорт обучения...");
    r.FileName = ProposeCteFileName(State.GetSettings().Session.LastName, Choice);
    r.InitialDir = State.GetSettings().Pathes.ExportCte;
    r.Filter = QStringLiteral("Файл экспорта калибровок CTP (*.cte)");
    r.DefaultExt = QStringLiteral("cte");
    return r;
}

TExportResult TExportFlow::Export() {
    QString error;
    // Options that the export would refuse are said before a file is chosen.
    if (!CheckPrepareOptions(State.GetSettings().Prepare, &error)) {
        View.ShowMessage(error);
        return TExportResult::StayOpen;
    }
    const QString path = View.AskSaveFileName(SaveDialog());
    if (path.isEmpty()) return TExportResult::StayOpen;
    // ExportCte leaves its reason in error, which the message shows after the path.
    if (!ExportCte(State, path, Choice, &error)) {
        View.ShowMessage(ExportWriteFailedText(path, error));
        return TExportResult::StayOpen;
    }
    return TExportResult::Close;
}

// Computed afresh at each call, so changed options, points or locks show up without any refresh
// step.
TPreparedCte TExportFlow::Preview() const {
    return PrepareCte(State.GetRtList(), State.GetSettings().Prepare,
                      State.GetSettings().Study.MinHit, State.GetLocks());
}

QString TExportFlow::CountsText() const {
    const TPreparedCte p = Preview();
    QStringList lines;
    // A line is left out only when the other table alone is chosen; any further choice gives both,
    // in this order.
    if (Choice != TCteTables::Bcn) lines << QStringLiteral("ПЦН: ") + PreparedCountsText(p.Pcn);
    if (Choice != TCteTables::Pcn) lines << QStringLiteral("БЦН: ") + PreparedCountsText(p.Bcn);
    return lines.join(u'\n');
}
