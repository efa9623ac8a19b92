/*
 * Sets the background of an input field by taking the application palette for that widget and
 * overriding only its Base colour.
 */
#include "scheduler/ui/FieldColour.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

void setFieldColour(QWidget* field, FieldColour colour)
{
    QPalette palette = QApplication::palette(field);
    switch (colour) {
    case FieldColour::Window:
        // Window keeps the palette's own Base colour, which undoes an earlier override.
        break;
    case FieldColour::ButtonFace:
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        break;
    case FieldColour::Error:
        palette.setColor(QPalette::Base, Qt::red);
        break;
    }
    field->setPalette(palette);
}
