/*
 * Looks up values in a text file laid out as registry sections and uses them to launch the system
 * information tool. StartSysInfo first tries a full command line, then a tool folder. It shows a
 * message when neither entry leads to a started program.
 */
#include "about/sysinfo.h"

#include "document/filecontrol.h"

#include <QFile>
#include <QProcess>

namespace velkaro {

namespace {

// A value whose UTF-8 form reaches this many bytes is rejected.
constexpr qsizetype MaxValueBytes = 1024;
const QString Root = QStringLiteral("HKEY_LOCAL_MACHINE");

} // namespace

// The value is cleared first, so a false result always leaves it empty. Blank, ';' and '#' lines
// are skipped. A header such as "[hkey_local_machine\Software\X]" matches root
// "HKEY_LOCAL_MACHINE" and key "SOFTWARE\X" case-insensitively. The first matching name in the
// section wins.
bool GetKeyValue(const QString& root, const QString& keyName, const QString& valueName,
                 QString& value, const QString& file) {
    value.clear();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString section = root + u'\\' + keyName;
    bool inKey = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inKey =
                line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        // Lines without '=' or outside the section are skipped. The next header ends the section.
        const qsizetype eq = line.indexOf(u'=');
        if (!inKey || eq < 0 ||
            line.left(eq).trimmed().compare(valueName, Qt::CaseInsensitive) != 0)
            continue;
        const QString found = line.mid(eq + 1).trimmed();
        // Returns false at once; a later duplicate of the name is not looked at.
        if (found.toUtf8().size() >= MaxValueBytes)
            return false; // longer than a value the system reads
        value = found;
        return true;
    }
    return false;
}

// An empty program name is never launched. The result is whether the detached start succeeded.
bool StartProgram(const QString& program, const QStringList& arguments) {
    return !program.isEmpty() && QProcess::startDetached(program, arguments);
}

// The PATH entry is split as a command line, quotes respected, into program and arguments. The
// folder entry is consulted only when PATH is absent; a PATH that fails to launch goes straight to
// the message.
void StartSysInfo(Messages& messages, const QString& file, const ProgramLauncher& launch) {
    QString value;
    if (GetKeyValue(Root, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), value, file)) {
        QStringList command = QProcess::splitCommand(value);
        if (!command.isEmpty()) {
            const QString program = command.takeFirst();
            if (launch(program, command))
                return;
        }
    } else if (GetKeyValue(Root, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), value, file)) {
        const QString tool = WithTrailingSeparator(value) + QStringLiteral("MSINFO32.EXE");
        if (FileExists(tool) && launch(tool, {}))
            return;
    }
    // Reached whenever no launch succeeded.
    messages.show(QStringLiteral("System Information Is Unavailable At This Time"), MsgIcon::None,
                  AppTitle);
}

} // namespace velkaro
