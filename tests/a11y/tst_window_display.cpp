// The window as a low-vision or keyboard user sees it: every text whole and nothing
// overlapping at the desktop scales 1, 1.5 and 2, readable in a light, a dark and a
// high-contrast palette, and the control that holds the focus always marked.
#include "CableRig.h"
#include "GuidanceTexts.h"
#include "SupplyTable.h"
#include "WindowModel.h"
#include "WindowTexts.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QProcess>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QtTest>

#include <cmath>

namespace {
const std::string port = "ttyUSB0";

// Every guidance text the window can show, as shown.
QStringList guidanceTexts()
{
    QStringList shown;
    for (const std::string& text : window_texts::guidanceTexts(port))
        shown << QString::fromLatin1(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return shown;
}

// Every text each panel can hold, with Linux port names of one digit.
const QList<QStringList> panelTexts = [] {
    QList<QStringList> panels;
    for (const std::vector<std::string>& texts : window_texts::panelTexts({"ttyUSB0", "ttyUSB8", "ttyACM0", "ttyACM8"})) {
        QStringList shown;
        for (const std::string& text : texts)
            shown << QString::fromLatin1(text);
        panels << shown;
    }
    return panels;
}();

QString nameOf(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// The width the ink of a one-line text takes, in the widget's font at this scale.
qreal inkWidth(const QWidget* widget, const QString& text)
{
    return std::ceil(QFontMetricsF(widget->font(), widget).boundingRect(text).right());
}

// Where a control's text goes, in its own coordinates: the room a text must fit in and the
// area whose colours make it readable or not.
QRect textArea(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->contentsRect();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<const QRadioButton*>(widget);
        return button->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents,
                                               &option, button);
    }
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    }
    if (auto* view = qobject_cast<const QAbstractScrollArea*>(widget))
        return view->viewport()->geometry();
    return widget->rect();
}

class LayoutCheck {
public:
    // A label's text within its contents: wrapped lines by height, single lines by width.
    void labelText(const QLabel* label, const QString& text)
    {
        const QRect room = textArea(label);
        if (label->wordWrap()) {
            QLabel probe(text);
            probe.setFont(label->font());
            probe.setWordWrap(true);
            const int needed = probe.heightForWidth(room.width());
            if (needed > room.height())
                fail(label, text, QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(room.height()));
            return;
        }
        const int indent = label->indent() >= 0 ? label->indent()
                           : label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                                     : 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            width(label, line, room.width() - indent);
    }

    // A button's caption, a supply option's or the group's title within the room the style gives it.
    void caption(const QWidget* control, const QString& text)
    {
        width(control, QString(text).remove(QLatin1Char('&')), textArea(control).width());
        if (control->height() < control->fontMetrics().height())
            fail(control, text, QStringLiteral("shorter than its text"));
    }

    // Visible siblings lie inside their parent and apart from each other.
    void apart(const QWidget* parent)
    {
        QList<const QWidget*> shown;
        for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible())
                shown << child;
        }
        for (int i = 0; i < shown.size(); ++i) {
            if (!parent->rect().contains(shown.at(i)->geometry()))
                fail(shown.at(i), {}, QStringLiteral("reaches outside %1").arg(nameOf(parent)));
            for (int j = i + 1; j < shown.size(); ++j) {
                if (shown.at(i)->geometry().intersects(shown.at(j)->geometry()))
                    fail(shown.at(i), {}, QStringLiteral("overlaps %1").arg(nameOf(shown.at(j))));
            }
        }
    }

    QStringList problems;

private:
    void width(const QWidget* widget, const QString& text, int room)
    {
        const qreal needed = inkWidth(widget, text);
        if (needed > room)
            fail(widget, text, QStringLiteral("needs %1 px, has %2").arg(needed).arg(room));
    }
    void fail(const QWidget* widget, const QString& text, const QString& what)
    {
        problems << QStringLiteral("%1 \"%2\": %3").arg(nameOf(widget), text, what);
    }
};

// Everything visible in the window, with the texts it shows now and the ones it can show.
QStringList layoutProblems(MainWindow& window)
{
    LayoutCheck check;
    check.apart(&window);
    check.apart(controlsOf(window).supplyChoices);
    check.apart(controlsOf(window).statusBar);
    check.labelText(controlsOf(window).portListLabel, controlsOf(window).portListLabel->text());
    const QString guidance = controlsOf(window).guidanceText->exactText();
    for (const QString& text : guidanceTexts())
        check.labelText(controlsOf(window).guidanceText, text);
    controlsOf(window).guidanceText->setText(guidance);
    for (int panel = portPanel; panel <= identityPanel; ++panel) {
        for (const QString& text : panelTexts.at(panel) + QStringList{panelTextOf(window, StatusPanel(panel))})
            check.labelText(controlsOf(window).statusBar->panel(panel), text);
    }
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isVisible())
            check.caption(button, button->text());
    }
    if (controlsOf(window).supplyChoices->isVisible()) {
        check.caption(controlsOf(window).supplyChoices, controlsOf(window).supplyChoices->title());
        for (int i = 0; i < controlsOf(window).supplyChoices->itemCount(); ++i)
            check.caption(controlsOf(window).supplyChoices->button(i), controlsOf(window).supplyChoices->button(i)->text());
    }
    for (const QString& entry : controlsOf(window).portList->lines())
        check.caption(controlsOf(window).portList, entry);
    return check.problems;
}

// WCAG's contrast ratio between two colours (1 to 21).
double contrast(QRgb a, QRgb b)
{
    auto luminance = [](QRgb rgb) {
        auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
    };
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

struct Readability {
    QRgb background;
    double bestContrast;  // of the ink that stands out most from the background
};

// The colours where the control's text goes: frames and bevels do not count as text.
Readability readabilityOf(QWidget* widget)
{
    const QImage image = widget->grab(textArea(widget)).toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++counts[line[x] & RGB_MASK];
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = qMax(best, contrast(background, it.key()));
    return {background, best};
}

QPalette darkPalette()
{
    QPalette palette(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QPalette highContrastPalette()
{
    QPalette palette(Qt::white, Qt::black, Qt::white, Qt::white, Qt::white, Qt::white, Qt::white, Qt::black, Qt::black);
    palette.setColor(QPalette::Button, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, Qt::yellow);
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}

// A cable that powers its relay, activated, with the expert controls shown: every control
// visible and the panels full.
void bringUpEverything(CableRig& rig)
{
    rig.cable().setRelay(sim::Relay::Phase2Unpowered);
    rig.showWindow();
    rig.activate();
    QVERIFY(rig.window->model().state().detected);
}
}  // namespace

class WindowDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void layoutFitsAtThisScale();
    void layoutFitsAtLargerScales_data();
    void layoutFitsAtLargerScales();
    void guidanceContactSheet();
    void readableInEveryPalette_data();
    void readableInEveryPalette();
    void focusedControlIsAlwaysMarked();
    void focusLeavesADisablingControlForTheGuidance_data();
    void focusLeavesADisablingControlForTheGuidance();
    void expertKeysTakeTheFocusToTheCheckedOption_data();
    void expertKeysTakeTheFocusToTheCheckedOption();
    void supplyOptionsEndAtTheirEnds_data();
    void supplyOptionsEndAtTheirEnds();
};

// Runs at the scale this process was started with: 1 in the plain run, the others below.
void WindowDisplayTest::layoutFitsAtThisScale()
{
    const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
    CableRig rig;
    bringUpEverything(rig);
    QCOMPARE(rig.window->devicePixelRatioF(), scale);

    QStringList problems = layoutProblems(*rig.window);
    QVERIFY2(problems.isEmpty(), qPrintable("at design width:\n" + problems.join('\n')));
    rig.revealExpertControls();
    problems = layoutProblems(*rig.window);
    QVERIFY2(problems.isEmpty(), qPrintable("with the expert controls:\n" + problems.join('\n')));
}

void WindowDisplayTest::layoutFitsAtLargerScales_data()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("1.5") << "1.5";
    QTest::newRow("2") << "2";
}

// The scale is fixed when the application starts, so each one runs in a process of its own.
void WindowDisplayTest::layoutFitsAtLargerScales()
{
    QFETCH(QString, scale);
    QProcess scaled;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    scaled.setProcessEnvironment(environment);
    scaled.setProcessChannelMode(QProcess::MergedChannels);
    scaled.start(QCoreApplication::applicationFilePath(), {QStringLiteral("layoutFitsAtThisScale")});
    QVERIFY(scaled.waitForFinished(60000));
    const QByteArray output = scaled.readAll();
    QVERIFY2(scaled.exitStatus() == QProcess::NormalExit && scaled.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("PASS   : WindowDisplayTest::layoutFitsAtThisScale()"), output.constData());
}

// The pictures of every guidance text, when asked for (scripts/screenshots): each text in
// the guidance box as the window draws it, its bounds marked, in two columns, at the
// scale this process runs at.
void WindowDisplayTest::guidanceContactSheet()
{
    const QString folder = qEnvironmentVariable("TARVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("TARVO_SCREENSHOT_DIR not set: no pictures asked for");
    CableRig rig;
    rig.showWindow();
    GuidanceTextView* box = controlsOf(*rig.window).guidanceText;
    const QStringList texts = guidanceTexts();
    const qreal ratio = rig.window->devicePixelRatioF();
    const int gap = 6;
    const QSize cell = box->size() + QSize(2 * gap, 2 * gap);
    const int rows = int(texts.size() + 1) / 2;
    QImage sheet(QSize(2 * cell.width(), rows * cell.height()) * ratio, QImage::Format_RGB32);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(rig.window->palette().color(QPalette::Window));
    QPainter painter(&sheet);
    painter.setPen(QPen(Qt::gray, 0));
    for (int i = 0; i < texts.size(); ++i) {
        box->setText(texts.at(i));
        const QPoint at(i % 2 * cell.width() + gap, i / 2 * cell.height() + gap);
        painter.drawPixmap(at, box->grab());
        painter.drawRect(QRect(at - QPoint(1, 1), box->size() + QSize(1, 1)));
    }
    painter.end();
    const QString file = folder + (ratio > 1 ? QStringLiteral("/guidance-texts-2x.png") : QStringLiteral("/guidance-texts.png"));
    // Grey text on a grey window: sixteen greys keep the picture readable and the file small.
    QList<QRgb> greys;
    for (int level = 0; level < 16; ++level)
        greys << qRgb(level * 17, level * 17, level * 17);
    const QImage small = sheet.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Indexed8, greys);
    QVERIFY2(small.save(file), qPrintable(file));
}

void WindowDisplayTest::readableInEveryPalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << darkPalette();
    QTest::newRow("high contrast") << highContrastPalette();
}

// No colour is fixed in the window: each text stands out from the background the palette
// gives, and the guidance text sits on the window's own colour.
void WindowDisplayTest::readableInEveryPalette()
{
    QFETCH(QPalette, palette);
    const QPalette desktop = QApplication::palette();
    QApplication::setPalette(palette);
    auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });

    CableRig rig;
    bringUpEverything(rig);
    rig.revealExpertControls();
    MainWindow& window = *rig.window;
    // Activate, which disabled itself, left the focus on the guidance text, and the style
    // tints a focus frame: the colour it sits on is read without it.
    controlsOf(window).portList->setFocus(Qt::OtherFocusReason);

    QCOMPARE(readabilityOf(controlsOf(window).guidanceText).background, palette.color(QPalette::Window).rgb() & RGB_MASK);
    QList<QWidget*> texts = {controlsOf(window).guidanceText, controlsOf(window).portListLabel, controlsOf(window).portList, controlsOf(window).supplyChoices};
    for (int panel = portPanel; panel <= identityPanel; ++panel)
        texts << controlsOf(window).statusBar->panel(panel);
    for (int i = 0; i < controlsOf(window).supplyChoices->itemCount(); ++i)
        texts << controlsOf(window).supplyChoices->button(i);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isEnabled())  // a disabled control may be dimmed
            texts << button;
    }
    for (QWidget* widget : texts) {
        const double ratio = readabilityOf(widget).bestContrast;
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: contrast %2").arg(nameOf(widget)).arg(ratio)));
    }
}

// Tab walks the whole window; each control it stops on looks different while focused.
void WindowDisplayTest::focusedControlIsAlwaysMarked()
{
    CableRig rig;
    bringUpEverything(rig);
    rig.revealExpertControls();
    MainWindow& window = *rig.window;
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    controlsOf(window).exitButton->setFocus(Qt::OtherFocusReason);

    QSet<QWidget*> visited;
    while (!visited.contains(QApplication::focusWidget())) {
        QWidget* focused = QApplication::focusWidget();
        visited.insert(focused);
        const QImage withFocus = focused->grab().toImage();
        QTest::keyClick(focused, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != focused);
        QVERIFY2(focused->grab().toImage() != withFocus,
                 qPrintable(nameOf(focused) + QStringLiteral(" looks the same with and without the focus")));
    }
    // The whole tab sequence was seen: the guidance text and every button but the
    // disabled Activate; the supply group counts once, by its selected option.
    QVERIFY(visited.contains(controlsOf(window).guidanceText));
    QVERIFY(visited.contains(controlsOf(window).portList));
    QVERIFY(visited.contains(controlsOf(window).storeDefaultButton) && visited.contains(controlsOf(window).resetButton));
    QVERIFY(visited.contains(controlsOf(window).powerOffButton));
}

// The window on an unpowered phase 2 relay, shown and active, so that it takes the keys.
bool showActiveOnUnpoweredRelay(CableRig& rig)
{
    rig.cable().setRelay(sim::Relay::Phase2Unpowered);
    rig.showWindow();
    QApplication::setActiveWindow(rig.window.get());
    return QTest::qWaitForWindowActive(rig.window.get());
}

void WindowDisplayTest::focusLeavesADisablingControlForTheGuidance_data()
{
    QTest::addColumn<bool>("activatedFirst");
    QTest::addColumn<QString>("control");
    QTest::newRow("Activate switches the supply on") << false << "&Activate";
    QTest::newRow("Power OFF switches it off") << true << "&Power OFF";
}

// A control that the run it started disables hands the focus to the guidance text, which
// shows it; no single key there picks another port (or none, hiding the supply left on),
// sends the cable anything or closes the window.
void WindowDisplayTest::focusLeavesADisablingControlForTheGuidance()
{
    QFETCH(bool, activatedFirst);
    QFETCH(QString, control);
    CableRig rig;
    QVERIFY(showActiveOnUnpoweredRelay(rig));
    MainWindow& window = *rig.window;
    if (activatedFirst) {
        rig.activate();
        QTRY_VERIFY(!window.model().state().busy);
    }
    QPushButton* button = nullptr;
    for (QPushButton* candidate : window.findChildren<QPushButton*>())
        if (candidate->text() == control)
            button = candidate;
    QVERIFY(button && button->isEnabled());
    QWidget* guidance = controlsOf(window).guidanceText;
    button->setFocus(Qt::TabFocusReason);
    const QImage guidanceWithoutFocus = guidance->grab().toImage();

    QTest::keyClick(button, Qt::Key_Space);
    QTRY_VERIFY(!button->isEnabled() && !window.model().state().busy);
    QCOMPARE(QApplication::focusWidget(), guidance);
    QVERIFY(guidance->grab().toImage() != guidanceWithoutFocus);  // the focus frame

    const QStringList sent = rig.commands();
    QVERIFY(!sent.isEmpty());
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End,
                              Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Delete}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        QTest::qWait(20);
        QVERIFY2(window.isVisible(), qPrintable(QKeySequence(key).toString()));
        QCOMPARE(controlsOf(window).portList->selectedIndex(), 1);
        QCOMPARE(window.model().state().chosenLine, 1);
        QCOMPARE(QApplication::focusWidget(), guidance);
    }
    QTest::qWait(200);  // a run one of them might have started would have sent its first command
    QCOMPARE(rig.commands(), sent);
}

// The arrows in the supply options never wrap round from one end to the other: Up on Stop
// would switch 10.4 V on, Down on 10.4V would switch the supply off. At an end the focus
// and the choice stay, and the cable hears nothing.
void WindowDisplayTest::supplyOptionsEndAtTheirEnds_data()
{
    QTest::addColumn<int>("checked");  // the option chosen first; -1: none
    QTest::addColumn<int>("focused");  // the option the keys go to
    QTest::addColumn<int>("key");
    const int stop = 0;
    const int highest = int(core::supplyChoiceLabels.size()) - 1;
    QTest::newRow("Up on Stop, checked") << stop << stop << int(Qt::Key_Up);
    QTest::newRow("Left on Stop, checked") << stop << stop << int(Qt::Key_Left);
    QTest::newRow("Down on 10.4V, checked") << highest << highest << int(Qt::Key_Down);
    QTest::newRow("Right on 10.4V, checked") << highest << highest << int(Qt::Key_Right);
    QTest::newRow("Up on Stop, none checked") << -1 << stop << int(Qt::Key_Up);
    QTest::newRow("Down on 10.4V, none checked") << -1 << highest << int(Qt::Key_Down);
}

void WindowDisplayTest::supplyOptionsEndAtTheirEnds()
{
    QFETCH(int, checked);
    QFETCH(int, focused);
    QFETCH(int, key);
    CableRig rig;
    QVERIFY(showActiveOnUnpoweredRelay(rig));
    MainWindow& window = *rig.window;
    rig.activate();
    QTRY_VERIFY(!window.model().state().busy);
    rig.revealExpertControls();
    SupplyOptionGroup* options = controlsOf(window).supplyChoices;
    if (checked >= 0) {
        QTest::mouseClick(options->button(checked), Qt::LeftButton);
        QTRY_VERIFY(!window.model().state().busy);
        QCOMPARE(options->selectedIndex(), checked);
    }
    QCOMPARE(window.model().state().supplyChoice, checked);
    options->button(focused)->setFocus(Qt::TabFocusReason);
    const QStringList sent = rig.commands();

    QTest::keyClick(options->button(focused), Qt::Key(key));
    QTest::qWait(200);
    QCOMPARE(QApplication::focusWidget(), options->button(focused));
    QCOMPARE(options->selectedIndex(), checked);
    QCOMPARE(window.model().state().supplyChoice, checked);
    QCOMPARE(rig.commands(), sent);
}

void WindowDisplayTest::expertKeysTakeTheFocusToTheCheckedOption_data()
{
    QTest::addColumn<int>("checked");  // the option chosen after a reveal by the mouse; -1: none
    QTest::newRow("none checked: the first option") << -1;
    QTest::newRow("5.2V checked") << 2;
    QTest::newRow("10.4V checked") << int(core::supplyChoiceLabels.size()) - 1;
}

// The expert keys take the focus into the supply group, on the checked option (or the
// first), also where the group shows already and the focus is elsewhere; the arrows then go
// on from the supply set now.
void WindowDisplayTest::expertKeysTakeTheFocusToTheCheckedOption()
{
    QFETCH(int, checked);
    CableRig rig;
    QVERIFY(showActiveOnUnpoweredRelay(rig));
    MainWindow& window = *rig.window;
    rig.activate();
    QTRY_VERIFY(!window.model().state().busy);
    SupplyOptionGroup* options = controlsOf(window).supplyChoices;
    if (checked >= 0) {
        rig.revealExpertControls();
        QTest::mouseClick(options->button(checked), Qt::LeftButton);
        QTRY_VERIFY(!window.model().state().busy);
        QCOMPARE(options->selectedIndex(), checked);
    }
    controlsOf(window).exitButton->setFocus(Qt::TabFocusReason);
    const QStringList sent = rig.commands();

    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(options->isVisible());
    QCOMPARE(QApplication::focusWidget(), options->button(std::max(checked, 0)));
    QCOMPARE(options->selectedIndex(), checked);
    QTest::qWait(200);
    QCOMPARE(rig.commands(), sent);  // the reveal chooses nothing
}

QTEST_MAIN(WindowDisplayTest)
#include "tst_window_display.moc"
