// Creation and destruction of the main window, the binding of its events to their
// handlers, and the busy gate that keeps cable operations from overlapping.
#include "utarvo_k7_power1.h"

#include "toolkit/AppObject.h"
#include "toolkit/HandlerGuard.h"
#include "ui_utarvo_k7_power1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QShortcut>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QtMath>

namespace {
// The serial component's watcher thread hands its events to the user-interface thread.
void dispatchToUserInterface(std::function<void()> call)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
}

constexpr int clientWidth = 380;
constexpr int clientHeight = 265;
constexpr int statusBarHeight = 19;
constexpr int memoGapAboveActivate = 2;
constexpr int captionAir = 2;  // pixels between a caption and its button's edges, both sides together

// The stand-in font runs wider than the design's: a button whose caption would touch its
// edges grows to the right.
void widenToCaption(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    const QString caption = QString(button->text()).remove(QLatin1Char('&'));
    const int needed = qCeil(QFontMetricsF(button->font()).horizontalAdvance(caption)) + captionAir;
    if (needed > room)
        button->resize(button->width() + needed - room, button->height());
}
}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    ButtonDefault = ui->ButtonDefault;
    ButtonActivate = ui->ButtonActivate;
    ButtonReset = ui->ButtonReset;
    ButtonExit = ui->ButtonExit;
    RadioGroup1 = ui->RadioGroup1;
    StatusBar1 = ui->StatusBar1;
    ListBoxCOM = ui->ListBoxCOM;
    LabelBox = ui->LabelBox;
    ButtonPowerOFF = ui->ButtonPowerOFF;
    MemoInfo = ui->MemoInfo;
    Timer1 = new QTimer(this);
    Comm1 = std::make_unique<SerialPort>(dispatchToUserInterface);
    m_channel = std::make_unique<core::CommandChannel>(*Comm1, m_cableLink, m_cableLink);

    applyDesignSettings();
    bindEvents();
    runGuarded([this] { FormCreate(this); });
}

TForm1::~TForm1()
{
    runGuarded([this] { FormDestroy(this); });
}

void TForm1::applyDesignSettings()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    // Status panels keep their design widths; a condensed face lets port names such as
    // ttyUSB0 and the identity fit where the design's narrower font would, and a hair less
    // letter spacing keeps the identity with its version whole in the last panel while the
    // window has its design width.
    QFont statusFont(QStringLiteral("DejaVu Sans Condensed"));
    statusFont.setStyleHint(QFont::SansSerif);
    statusFont.setPixelSize(11);
    statusFont.setLetterSpacing(QFont::PercentageSpacing, 99);
    StatusBar1->setFont(statusFont);

    setFixedSize(clientWidth, clientHeight);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);

    // The stand-in font may run wider than the design's; the label grows rather than clips.
    LabelBox->resize(qMax(LabelBox->width(), LabelBox->sizeHint().width()), LabelBox->height());
    for (QPushButton* button : {ButtonActivate, ButtonReset, ButtonPowerOFF, ButtonExit, ButtonDefault})
        widenToCaption(button);
    // It also wraps the longest guidance into four lines: the text box takes the free room
    // down to Activate.
    MemoInfo->resize(MemoInfo->width(), ButtonActivate->y() - memoGapAboveActivate - MemoInfo->y());

    MemoInfo->setText(QStringLiteral("Please select the TARVO K7 USB cable..."));
    ListBoxCOM->setAccessibleName(LabelBox->text());

    RadioGroup1->setItems({"Stop", "4.5V", "5.2V", "5.5V", "8V", "10.4V"});
    RadioGroup1->setVisible(false);
    ButtonReset->setVisible(false);
    ButtonDefault->setVisible(false);

    StatusBar1->setPanels({50, 90, 65, 42, 50}, {"COM123", " NOT Connected", " Power OFF", " 10.4V", ""},
                          {"PortPanel", "LinkPanel", "PowerPanel", "VoltagePanel", "IdentityPanel"},
                          {"Serial port", "Link to the relay", "Cable supply", "Voltage on pin 9", "Cable identity"});
    StatusBar1->setGeometry(0, clientHeight - statusBarHeight, clientWidth, statusBarHeight);

    Timer1->setInterval(1000);
    Timer1->stop();

    Comm1->setDeviceName("Com1");
    Comm1->setBaudRate(300);
    Comm1->readTimeoutMs = 500;
    Comm1->writeTimeoutMs = 100;
    Comm1->setMonitoredEvents(allSerialEvents);
}

template <class Source, class Signal>
void TForm1::bind(Source* source, Signal signal, void (TForm1::*handler)(QObject*))
{
    connect(source, signal, this, [this, source, handler] { runGuarded([&] { (this->*handler)(source); }); });
}

void TForm1::bindEvents()
{
    bind(ButtonActivate, &QPushButton::clicked, &TForm1::ButtonActivateClick);
    bind(RadioGroup1, &ItemRadioGroup::itemSelected, &TForm1::RadioGroup1Click);
    bind(ButtonReset, &QPushButton::clicked, &TForm1::ButtonResetClick);
    bind(ButtonDefault, &QPushButton::clicked, &TForm1::ButtonDefaultClick);
    bind(ButtonPowerOFF, &QPushButton::clicked, &TForm1::ButtonPowerOFFClick);
    bind(ButtonExit, &QPushButton::clicked, &TForm1::ButtonExitClick);
    bind(ListBoxCOM, &ChoiceListBox::userSelected, &TForm1::ListBoxCOMChange);
    bind(Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
    connect(StatusBar1, &PanelStatusBar::mouseDown, this,
            [this](Qt::MouseButton button, ShiftState shift, int x, int y) {
                runGuarded([&] { StatusBar1MouseDown(StatusBar1, button, shift, x, y); });
            });
    auto* expertKeys = new QShortcut(expertRevealKeys, this);
    connect(expertKeys, &QShortcut::activated, this, [this] { runGuarded([this] { revealExpertControlsByKeyboard(); }); });

    Comm1->onBytesReceived = [this](SerialPort*, int count) { runGuarded([&] { Comm1RxChar(nullptr, count); }); };
    Comm1->onOutputEmpty = [this](SerialPort*) { runGuarded([&] { Comm1TxEmpty(nullptr); }); };
    Comm1->onCtsChanged = [this](SerialPort*) { runGuarded([&] { MiseAJourForm(nullptr); }); };
    Comm1->onDsrChanged = [this](SerialPort*) { runGuarded([&] { MiseAJourForm(nullptr); }); };
}

void TForm1::FormCreate(QObject*)
{
    RxEvent = std::make_unique<ManualResetEvent>(false);
    TxEmptyEvent = std::make_unique<ManualResetEvent>(false);
    IdleEvent = std::make_unique<ManualResetEvent>(false);
    IdleEvent->set();

    // Indent the options so that their right edges stay where the group put them.
    for (int i = 0; i < RadioGroup1->itemCount(); ++i) {
        QRadioButton* option = RadioGroup1->button(i);
        option->setGeometry(option->x() + 10, option->y(), option->width() - 10, option->height());
    }

    LastPortItem.clear();
    CableDetected = 0;
    UpdatingSupplyChoice = 0;
    MiseAJourForm(nullptr);
}

void TForm1::FormDestroy(QObject*)
{
    RxEvent.reset();
    TxEmptyEvent.reset();
    IdleEvent.reset();
}

void TForm1::ButtonExitClick(QObject*)
{
    close();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing a window forgets any keyboard use; the focused control is marked from the
    // start all the same, not only after the first Tab key.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (!event->spontaneous())
        runGuarded([this] { Timer1Timer(this); });
}

bool TForm1::runCloseCheck()
{
    bool canClose = true;
    const bool ended = runGuarded([&] { FormCloseQuery(this, canClose); });
    return ended && canClose;
}

// A failure inside the close check keeps the window open; otherwise it closes.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (runCloseCheck())
        event->accept();
    else
        event->ignore();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    StatusBar1->setGeometry(0, height() - statusBarHeight, width(), statusBarHeight);
}

bool TForm1::takeBusyGate()
{
    if (!IdleEvent || !IdleEvent->waitFor(0))
        return false;
    IdleEvent->reset();
    return true;
}

void TForm1::releaseBusyGate()
{
    IdleEvent->set();
}

void TForm1::showBusyCursor()
{
    m_busyCursorControl = focusWidget();
    if (m_busyCursorControl)
        m_busyCursorControl->setCursor(Qt::WaitCursor);
}

// The hourglass goes off the control that got it, even if the focus moved meanwhile.
void TForm1::restoreCursor()
{
    if (m_busyCursorControl)
        m_busyCursorControl->unsetCursor();
    m_busyCursorControl = nullptr;
}

QString TForm1::selectedPortEntry() const
{
    const QListWidgetItem* selected = ListBoxCOM->currentItem();
    return selected ? selected->text() : QString();
}

QString TForm1::selectedPortName() const
{
    return selectedPortEntry().section(QLatin1Char(' '), 0, 0);
}

void TForm1::showSupplyStatus(const std::string& PowerState, const std::string& VoltageText)
{
    setPanelText(VoltagePanel, QString::fromLatin1(" " + VoltageText));
    setPanelText(PowerPanel, QString::fromLatin1(" Power " + PowerState));
}

QString TForm1::identityPanelText(const std::string& identity, const std::string& version)
{
    return QString::fromLatin1(" " + identity + " " + version + " detected.");
}
