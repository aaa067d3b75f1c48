#pragma once

class QCoreApplication;

namespace velkaro {

// Makes the toolkit's own texts Spanish (standard buttons "Aceptar" and "Cancelar", the file
// dialog's "Buscar en" and "Nombre de archivo", context menus), whatever the user's locale:
// loads the toolkit's packaged Spanish translation into app, in the words of Mexico ("archivo"
// where Spain says "fichero"). False when it is not installed; those texts then stay in English.
bool InstallSpanishTranslations(QCoreApplication& app);

// Dates and times in the toolkit's dialogs (the file dialog's "Fecha de modificación", the
// date boxes) in the words of Mexico whatever the environment's locale ("13/12/26" and
// "dic", never the C locale's "13 Dec"). Called before the application object is made, as the
// toolkit reads the environment's locale then.
void UseMexicanDates();

} // namespace velkaro
