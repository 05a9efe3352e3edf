#pragma once
// Widgets that assistive technology must treat as alerts: the message bars and the lasting
// notices. Such a widget has the role AlertMessage and is named by its accessible name, and an
// Alert event tells a listening screen reader to read it now.

class QWidget;

// Gives every widget of the class named `className` (its Q_OBJECT name, e.g. "SnackBar") the role
// AlertMessage. Called from the class's constructor; calling it again does nothing.
void registerAlertClass(const char* className);

// Sends an Alert event for `widget`: a screen reader reads its accessible name at once. The event
// reaches only an active accessibility bridge.
void raiseAlert(QWidget* widget);
