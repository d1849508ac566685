#pragma once

#include <QDir>
#include <QString>

namespace lumadrop {

class AppServices;
class WinReceiveState;

// Pictures of what the app shows outside its window: the tray menu in the app's language, and the
// request toast as the desktop gets it (drawn as a card). Needs a QApplication.
void shootDesktopPieces(AppServices& services, const WinReceiveState& pendingRequest, const QDir& out,
                        const QString& suffix);

} // namespace lumadrop
