#pragma once
// Qt's own texts (the buttons of its message boxes, its standard dialogs) in the game's
// language, so that a window never mixes Chinese with Qt's English.

class QCoreApplication;

// The language of the game's texts, as Qt names its translations.
inline constexpr char gameLanguage[] = "zh_CN";

// Loads Qt's translations into `app` from where Qt keeps them (on Debian, the
// qt6-translations-l10n package), whatever the system's locale. False when they are not
// installed: Qt's texts then stay in English.
bool installQtTranslations(QCoreApplication& app);
