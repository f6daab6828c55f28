#pragma once
// The program's own icons, drawn as SVG and compiled into the executable.
#include <QIcon>
#include <QPixmap>

// The icon named name (a file icons/<name>.svg of the resources).
QIcon AppIcon(const char* name);
// A picture of the resources (for example "banner") rendered at size.
QPixmap AppPicture(const char* name, QSize size);
