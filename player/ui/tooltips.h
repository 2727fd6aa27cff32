// The framework's tooltips: the title in bold above the text (rich text, so
// the tip wraps), shown for up to 30 seconds.
#pragma once

class QWidget;

// Sets the control's tip; a null or empty title gives the text alone.
void set_control_tooltip(QWidget* control, const char* title, const char* text);
