/*
 * Turns a firmware file into the active model, with an outside unpacker as a second try for packed
 * images. The menu path asks for the file, remembers its folder, shows the map chooser and calls
 * ImportFirmware, with Busy set throughout. ImportFirmware parses into a model of its own and
 * hands it to the state only after the parse and the grid question have passed. Then the session
 * is saved and the views are told, in that order.
 */
#include "UFirmwareImport.h"

#include "UFuncOther.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace FirmwareImportText {
QString UnpackerMissing() {
    return QStringLiteral("Не удалось распаковать прошивку. \rНе найденна программа "
                          "распаковщик.\rПожалуйста укажите корректный путь в настройках.");
}
QString UnpackFailed() {
    return QStringLiteral("Не удалось распаковать прошивку.");
}
// Rounds the limit up to whole seconds: 60000 ms reads as 60, 1500 ms as 2, and a limit of 1 ms
// still as 1 instead of 0.
QString UnpackTimedOut(int LimitMs) {
    return UnpackFailed() + QStringLiteral(" \rПрограмма распаковщик не завершилась за %1 сек. "
                                           "и была остановлена.")
                                .arg((LimitMs + 999) / 1000);
}
QString AskUnpack(const QString& ParseError) {
    return LoadFailed(ParseError) + u'\r' + QStringLiteral("Попытаться распаковать?");
}
QString LoadFailed(const QString& ParseError) {
    return QStringLiteral("Не удалось загрузить прошивку. \r") + ParseError;
}
QString GridChanged() {
    return QStringLiteral("Внимание! Сетка режимных точек отлична от уже загруженной.\rПри "
                          "загрузке данной прошивки часть процесса обучения будет "
                          "потерянна.\rПродолжить?");
}
} // namespace FirmwareImportText

namespace T = FirmwareImportText;

TFirmwareImport::TFirmwareImport(TTunerState& State, IFirmwareImportView& View)
    : State(State), View(View) {}

TFileDialogRequest TFirmwareImport::OpenDialog(const QString& InitialDir) {
    TFileDialogRequest r;
    r.Title = QStringLiteral("Открыть прошивку...");
    r.InitialDir = InitialDir;
    r.Filter = QStringLiteral("Файл обычной прошивки (*.bin);;Файл инженерной прошивки (*.bir)");
    r.DefaultExt = QStringLiteral("bin");
    r.FileMustExist = true;
    return r;
}

void TFirmwareImport::MenuImportFirmware() {
    if (Busy) return;
    Busy = true;
    // Clears Busy on every way out, including the early return on a cancelled dialog; without it
    // one cancelled import would block the menu item from then on.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{Busy};

    const QString chosen = View.AskOpenFileName(OpenDialog(State.GetSettings().Pathes.CtpProgram));
    if (chosen.isEmpty()) return;
    // Stored before the import runs, so the next dialog opens in this folder even if the file then
    // fails to load.
    State.GetSettings().Pathes.CtpProgram =
        IncludeTrailing(QDir::toNativeSeparators(QFileInfo(chosen).absolutePath()));
    View.ShowMapChooser();
    ImportFirmware(chosen, false);
}

// Runs the unpacker and judges it by the file it leaves: true means that FileName + ".tmp" exists.
// Each failure shows its own message, so the caller adds none.
bool TFirmwareImport::Unpack(const QString& FileName) {
    const QString program = State.GetSettings().CtpImport.UnpackerProg;
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        View.ShowMessage(T::UnpackerMissing());
        return false;
    }
    const QFileInfo firmware(FileName);
    const QString temporary = FileName + QStringLiteral(".tmp");
    // A file left by an earlier run would be taken for the unpacker's work.
    if (QFileInfo::exists(temporary)) QFile::remove(temporary);

    QString error;
    // The unpacker gets bare names and runs in the firmware's folder: for a.bin the arguments are
    // a.bin and a.bin.tmp, and the result lands beside the source, where temporary points.
    const TRunResult run =
        RunAndWaitFor(program, {firmware.fileName(), firmware.fileName() + QStringLiteral(".tmp")},
                      firmware.absolutePath(), UnpackTimeLimitMs, &error);
    if (run == TRunResult::NotStarted) {
        View.ShowMessage(error);
        return false;
    }
    if (run == TRunResult::TimedOut) {
        // Whatever it wrote before it was ended is no image.
        if (QFileInfo::exists(temporary)) QFile::remove(temporary);
        View.ShowMessage(T::UnpackTimedOut(UnpackTimeLimitMs));
        return false;
    }
    if (!QFileInfo::exists(temporary)) {
        View.ShowMessage(T::UnpackFailed());
        return false;
    }
    return true;
}

// Compares the RPM and throttle axes only; differing table values do not count as another grid.
bool TFirmwareImport::GridDiffers(const TObjCtpProgram& Other) const {
    const TObjCtpProgram& active = State.GetActiveCtpProgram();
    return Other.ValueRPM != active.ValueRPM || Other.ValueDros != active.ValueDros;
}

bool TFirmwareImport::AnyHits() const {
    for (const TObjRt& rt : State.GetRtList().Items)
        if (rt.GetHitCount() > 0) return true;
    return false;
}

bool TFirmwareImport::ImportFirmware(const QString& FileName, bool Unpack) {
    QString name = FileName;
    if (Unpack) {
        // The qualifier is needed because the parameter Unpack hides the method of the same name.
        if (!this->Unpack(FileName)) return false;
        name = FileName + QStringLiteral(".tmp");
    }
    auto model = std::make_unique<TObjCtpProgram>(name);
    // The temporary file is read now: it goes whatever the parse says.
    if (Unpack) QFile::remove(name);

    if (!model->Parse()) {
        // The !Unpack test limits the retry to one: an unpacked file that still looks packed ends
        // in the error message instead of another round.
        if (model->FlagErrorPacked && !Unpack && State.GetSettings().CtpImport.TryUnpack) {
            // The question already carries the parse error, so answering no returns false without
            // a second message.
            if (View.AskYesNo(T::AskUnpack(model->ParseError)))
                return ImportFirmware(FileName, true);
        } else {
            View.ShowMessage(T::LoadFailed(model->ParseError));
        }
        return false;
    }
    // The user is asked only if there is learning to lose: with the same grid, or without a single
    // hit, the import goes on silently. A refusal drops the local model, and the state has not
    // been touched yet.
    if (GridDiffers(*model) && AnyHits() && !View.AskYesNo(T::GridChanged())) return false;

    State.UseImportedProgram(std::move(model));
    View.SaveSession();
    View.ModelChanged();
    return true;
}
