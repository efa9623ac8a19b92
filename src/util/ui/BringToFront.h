#pragma once

class QWidget;

// Brings a window in front of the others without keeping it on top: restores it when minimised, shows,
// raises and activates it. (Whether another program's window may be covered is up to the window manager;
// Wayland may only flag the window as wanting attention.)
void bringToFront(QWidget* window);
