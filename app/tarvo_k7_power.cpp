// Program entry: sets the application title, creates the main window and runs the
// message loop until the window closes.
#include "toolkit/AppObject.h"
#include "utarvo_k7_power1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    Application().setTitle(QStringLiteral("Tarvo_K7_Power"));
    QApplication::setApplicationName(Application().Title());

    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
