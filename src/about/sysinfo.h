#pragma once

#include "document/messages.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velkaro {

// Where the system's key values live on this machine: an INI file whose sections are a
// root and a key path ("HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Shared Tools\MSINFO") and
// whose entries are value names ("PATH=/usr/bin/hardinfo").
inline const QString DefaultSystemKeysFile = QStringLiteral("/etc/velkaro-xml/registro.ini");

// Reads valueName of the key keyName under root from the key-value file. False, with an
// empty value, when the file, the key or the value is missing (names match without case).
bool GetKeyValue(const QString& root, const QString& keyName, const QString& valueName,
                 QString& value, const QString& file = DefaultSystemKeysFile);

// Starts a program with its arguments, never through a shell; false when it cannot start.
using ProgramLauncher = std::function<bool(const QString& program, const QStringList& args)>;
bool StartProgram(const QString& program, const QStringList& arguments);

// Starts the system information tool that the key values name, or shows
// "System Information Is Unavailable At This Time".
void StartSysInfo(Messages& messages, const QString& file = DefaultSystemKeysFile,
                  const ProgramLauncher& launch = StartProgram);

} // namespace velkaro
