#pragma once

class QCoreApplication;

namespace velkaro {

// Makes the toolkit's own texts Spanish (standard buttons "Aceptar" and "Cancelar", the file
// dialog's "Buscar en" and "Nombre de archivo", context menus), whatever the user's locale:
// loads the toolkit's packaged Spanish translation into app, in the words of Mexico ("archivo"
// where Spain says "fichero"). False when it is not installed; those texts then stay in English.
bool InstallSpanishTranslations(QCoreApplication& app);

} // namespace velkaro
