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
// dark for users who work at night. White on every highlight, and each text
// on its ground, reads at a contrast of 4.5:1 at least.
const Theme kThemes[kThemeCount] = {
    {"Office 2000", "Windows", 0xD4D0C8, 0xFFFFFF, 0xF4F2EE, 0xD4D0C8, 0x0A246A, 0x000000},
    {"Office XP", "Fusion", 0xF0EEEA, 0xFFFFFF, 0xF7F6F3, 0xEAE8E4, 0x316AC5, 0x000000},
    {"Office 2003", "Fusion", 0xE3EFFF, 0xFFFFFF, 0xF3F8FF, 0xD8E6FA, 0x3169C6, 0x000000},
    {"Native XP", "Fusion", 0xECE9D8, 0xFFFFFF, 0xF5F4EC, 0xECE9D8, 0x316AC5, 0x000000},
    {"Whidbey", "Fusion", 0xEEEDE5, 0xFFFFFF, 0xF7F6F0, 0xE4E2D6, 0x5A7340, 0x000000},
    {"Office 2007", "Fusion", 0xDCE8F5, 0xFFFFFF, 0xEEF4FB, 0xC9DBF0, 0x3A6EB5, 0x15428B},
    {"Ribbon", "Fusion", 0x2D2F33, 0x1E1F22, 0x26282B, 0x3A3C41, 0x2F6BC6, 0xE8E8E8},
};

QColor Halfway(const QColor& a, const QColor& b) {
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QPalette MakePalette(const Theme& theme) {
  QPalette palette;
  const QColor text(theme.text);
  palette.setColor(QPalette::Window, QColor(theme.window));
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, QColor(theme.base));
  palette.setColor(QPalette::AlternateBase, QColor(theme.alternate));
  palette.setColor(QPalette::Button, QColor(theme.button));
  // The bevels and the etched shadow of disabled text follow the button
  // colour, so a dark theme does not get white edges.
  palette.setColor(QPalette::Light, QColor(theme.button).lighter(150));
  palette.setColor(QPalette::Midlight, QColor(theme.button).lighter(125));
  palette.setColor(QPalette::Mid, QColor(theme.button).darker(150));
  palette.setColor(QPalette::Dark, QColor(theme.button).darker(200));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Text, text);
  // The filter box's hint, greyed but readable on the theme's base.
  palette.setColor(QPalette::PlaceholderText, Halfway(text, QColor(theme.base)));
  palette.setColor(QPalette::ToolTipBase, QColor(0xFFFFE1));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(theme.highlight));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  // Disabled text lies halfway between the text and the window colour, so it
  // is plainly greyed on light and dark themes alike (a lighter black is
  // still black, and a lighter light grey is white).
  const QColor disabled = Halfway(text, QColor(theme.window));
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabled);
  }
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
