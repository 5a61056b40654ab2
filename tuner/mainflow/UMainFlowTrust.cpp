// The main window's commands around the trust in the learning: cell hints and marks, re-learning
// from a recorded log, the CSV of all tables.
#include "UGridGeometry.h"
#include "UMainFlow.h"
#include "UPreparedHint.h"
#include "URelearnMessage.h"
#include "URtCsvExport.h"
#include "URtHint.h"

#include <QFileInfo>

namespace {
const TObjRt& PointAt(const TTunerState& State, int Col, int Row) {
    return State.GetRtList().GetByNum(static_cast<uint8_t>(RtNumOf(Row & 15, Col & 15)));
}
} // namespace

QString TMainFlow::CellHint(int Col, int Row) const {
    QString hint = RtCellHint(PointAt(State, Col, Row), State.GetSettings().Study.MinHit);
    if (EditFlow.CellLocked(Col, Row))
        hint = QStringLiteral("Точка заблокирована: обучение не меняется, новые записи не "
                              "принимаются") +
               u'\n' + hint;
    if (const TPreparedTable* t = Grid.PreparedTable())
        return PreparedPointHint(*t, RtNumOf(Row & 15, Col & 15)) + u'\n' + hint;
    return hint;
}

TRtTier TMainFlow::CellTier(int Col, int Row) const {
    return PointAt(State, Col, Row).GetTier(State.GetSettings().Study.MinHit);
}

bool TMainFlow::CellMarked(int Col, int Row) const {
    // The prepared table marks what it made up or cut: filled and limited points.
    if (const TPreparedTable* t = Grid.PreparedTable()) {
        const TPreparedKind k = t->Points[static_cast<size_t>(RtNumOf(Row & 15, Col & 15))].Kind;
        return k == TPreparedKind::Filled || k == TPreparedKind::Limited;
    }
    return State.GetSettings().InterfaceUser.TrustMarks && CellTier(Col, Row) != TRtTier::Sure;
}

QString TMainFlow::PointSummary(int RtNum) const {
    return RtSummaryText(State.GetRtList().GetByNum(static_cast<uint8_t>(RtNum & 255)),
                         State.GetSettings().Study.MinHit);
}

void TMainFlow::SetTrustMarks(bool On) {
    State.GetSettings().InterfaceUser.TrustMarks = On;
    Window.RepaintGrid();
}

TFileDialogRequest TMainFlow::RelearnDialog() const {
    TFileDialogRequest r;
    r.Title = QStringLiteral("Обучение по логу...");
    r.InitialDir = State.GetSettings().Pathes.LogDir;
    r.Filter = QStringLiteral("Лог (*.log *.log.sess *.csv *.txt);;Все файлы (*)");
    r.DefaultExt = QStringLiteral("log");
    r.FileMustExist = true;
    return r;
}

std::unique_ptr<TRelearn> TMainFlow::StartRelearn(const QString& FileName) {
    if (DiagnosticRunning || Diagnostic.Busy()) {
        Window.ShowMessage(QStringLiteral("Остановите диагностику перед обучением по логу"));
        return nullptr;
    }
    // The run puts back a copy of the points it starts from: a session still opening goes in
    // first.
    Sessions.WaitForOpen();
    return std::make_unique<TRelearn>(State, FileName);
}

void TMainFlow::FinishRelearn(TRelearn& Run) {
    const TRelearnResult& result = Run.Result();
    if (result.Cancelled) return;
    if (!Run.Commit()) {
        Window.ShowMessage(RelearnMessage(result));
        return;
    }
    ModelChanged();
    // The outcome is told once the session is written.
    const QString message = RelearnMessage(result);
    Sessions.SaveSessionInBackground([this, message](bool Ok, const QString& Error) {
        if (!Ok) Window.ShowMessage(SessionNotSavedText(Error));
        Window.ShowMessage(Ok ? message : message + QStringLiteral("\rСессия не сохранена"));
    });
}

TFileDialogRequest TMainFlow::CsvDialog() const {
    TFileDialogRequest r;
    r.Title = QStringLiteral("Экспорт таблиц в CSV...");
    r.FileName = CleanFileNamePart(State.GetSessionName()) + QStringLiteral(".csv");
    r.InitialDir = State.GetSettings().Pathes.ExportCte;
    r.Filter = QStringLiteral("Таблицы CSV (*.csv)");
    r.DefaultExt = QStringLiteral("csv");
    return r;
}

bool TMainFlow::ExportCsv(const QString& Path) {
    QString error;
    if (WriteRtTablesCsv(Path, State.GetRtList(), State.GetSettings().Study.MinHit, &error))
        return true;
    Window.ShowMessage(QStringLiteral("Не удалось записать файл ") + u'"' + Path + u'"' +
                       QStringLiteral(".\rОшибка: ") + error);
    return false;
}
