// What a screen reader learns from the main window, read through Qt's accessibility
// interfaces (the ones the AT-SPI bridge serves), and the change notices it receives.
//
//   AccessibilityEvents events;              // before the operation
//   const ShownTexts before = ShownTexts::of(window);
//   ... the operation ...
//   const QStringList problems = screenReaderProblems(window, before, events);
//   QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
#pragma once

#include <QAccessible>
#include <QPointer>
#include <QStringList>

namespace app {
class MainWindow;
}
using app::MainWindow;

// Records the accessibility events of the process while it lives (one recorder at a time).
class AccessibilityEvents {
public:
    AccessibilityEvents();
    ~AccessibilityEvents();
    AccessibilityEvents(const AccessibilityEvents&) = delete;
    AccessibilityEvents& operator=(const AccessibilityEvents&) = delete;

    struct Event {
        QPointer<QObject> object;
        QAccessible::Event type;
        QString name;  // the object's accessible name when the event was sent
    };
    QList<Event> events;

    // The names that name-change events announced for object, in order.
    QStringList announcedNames(const QObject* object) const;
};

// The texts a screen reader must be able to follow: the guidance text and the five panels.
struct ShownTexts {
    QString guidance;
    QStringList panels;
    static ShownTexts of(const MainWindow& window);
};

// The status panels' meanings, left to right, as their accessible descriptions give them.
QStringList panelMeanings();

// Where the accessible interfaces disagree with what the window shows: the window, the guidance text,
// the status bar and its panels, the buttons, the supply group and its options, the port
// list: roles, names, descriptions, and the disabled, invisible, checked and selected states.
QStringList accessibilityMismatches(const MainWindow& window);

// Texts that differ from `before` and whose last name-change notice did not carry the new text.
QStringList unannouncedChanges(const MainWindow& window, const ShownTexts& before, const AccessibilityEvents& events);

// Both of the above.
QStringList screenReaderProblems(const MainWindow& window, const ShownTexts& before, const AccessibilityEvents& events);
