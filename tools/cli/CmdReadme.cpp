#include "CliCommands.h"
#include "CliOutput.h"
#include "ReadmePath.h"

#include <QDir>

int CmdReadme(const QStringList& args) {
    if (!args.isEmpty()) return UsageError(QStringLiteral("readme takes no arguments"), "readme");
    const QString readme = ProgramReadmePath();
    if (readme.isEmpty()) {
        Err(QStringLiteral("no README belongs to this program"));
        return 1;
    }
    Out(QDir::toNativeSeparators(readme));
    return 0;
}
