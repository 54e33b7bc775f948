#pragma once
// The desk's icons: its own, drawn here so that it needs no file, and the toolbar's from the
// system's icon theme, with the style's standard icon where the theme has none.
#include <QIcon>
#include <QStyle>

QIcon DeskIcon();
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback);
