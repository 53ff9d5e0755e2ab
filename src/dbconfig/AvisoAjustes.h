#pragma once

#include <QString>

// What the window says at start when it cannot read its settings: which file,
// why, and what the user can do. Empty when config.ini can be read.
QString AvisoAjustesIlegibles(const QString &ACarpeta);

// The reason of a failed write, in Spanish, with what the user can do about
// it; empty when there is nothing to add to the message.
QString ConsejoEscritura(const QString &ARazon);
