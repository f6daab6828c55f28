#include "ui/mainframe/themes.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

struct Theme {
  const char* name;
  const char* style;
  QRgb window, base, alternate, button, highlight, text;
};

// Light themes differ in their window and highlight colours; the last one is
// dark for users who work at night.
const Theme kThemes[kThemeCount] = {
    {"Office 2000", "Windows", 0xD4D0C8, 0xFFFFFF, 0xF4F2EE, 0xD4D0C8, 0x0A246A, 0x000000},
    {"Office XP", "Fusion", 0xF0EEEA, 0xFFFFFF, 0xF7F6F3, 0xEAE8E4, 0x316AC5, 0x000000},
    {"Office 2003", "Fusion", 0xE3EFFF, 0xFFFFFF, 0xF3F8FF, 0xD8E6FA, 0x3169C6, 0x000000},
    {"Native XP", "Fusion", 0xECE9D8, 0xFFFFFF, 0xF5F4EC, 0xECE9D8, 0x316AC5, 0x000000},
    {"Whidbey", "Fusion", 0xEEEDE5, 0xFFFFFF, 0xF7F6F0, 0xE4E2D6, 0x6D8A4E, 0x000000},
    {"Office 2007", "Fusion", 0xDCE8F5, 0xFFFFFF, 0xEEF4FB, 0xC9DBF0, 0x5B8ECF, 0x15428B},
    {"Ribbon", "Fusion", 0x2D2F33, 0x1E1F22, 0x26282B, 0x3A3C41, 0x3D7BD9, 0xE8E8E8},
};

QPalette MakePalette(const Theme& theme) {
  QPalette palette;
  const QColor text(theme.text);
  palette.setColor(QPalette::Window, QColor(theme.window));
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, QColor(theme.base));
  palette.setColor(QPalette::AlternateBase, QColor(theme.alternate));
  palette.setColor(QPalette::Button, QColor(theme.button));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ToolTipBase, QColor(0xFFFFE1));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(theme.highlight));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(text).lighter(250));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x8A8A8A));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x8A8A8A));
  return palette;
}

}  // namespace

void ApplyTheme(int index) {
  if (index < 0 || index >= kThemeCount) index = kDefaultTheme;
  const Theme& theme = kThemes[index];
  if (QStyle* style = QStyleFactory::create(QString::fromLatin1(theme.style))) QApplication::setStyle(style);
  QApplication::setPalette(MakePalette(theme));
}

QString ThemeName(int index) {
  if (index < 0 || index >= kThemeCount) return {};
  return QString::fromLatin1(kThemes[index].name);
}
