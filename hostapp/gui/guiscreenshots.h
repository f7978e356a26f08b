#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CGuiMainWindow;
class QWidget;

// Renders the window and the plug-in's pages and dialogs into DIR/NAME.png. A page is found
// in the plug-in's widget tree (or among the open windows) by object name or class name,
// after the steps that open it; a page the plug-in does not have is skipped with a note.
class CGuiScreenshots
{
public:
    struct Step
    {
        // Click: a button. Invoke: method(arg) on the object. Hover: the pointer over the cell
        // (0, column) of an item view. ClickArea: a press where the view's delegate says, through
        // its invokable method(arg, index), that the first row of that column has the area.
        enum Kind { Click, Invoke, Hover, ClickArea };
        Kind kind = Click;
        QString object;   // object or class name
        QString method;   // Invoke: a slot or invokable taking one int; ClickArea: the delegate's
        int arg = 0;
        int column = 0;   // Hover, ClickArea
    };

    struct Shot
    {
        QString name;
        QString target;          // object or class name of what is rendered
        QList<Step> open;        // how to bring it up
        QList<Step> close;       // how to put it away again (dialogs are rejected, overlays hidden otherwise)
    };

    CGuiScreenshots(CGuiMainWindow *window, const QString &dir);

    // The pages and dialogs of the configuration UI, in the order they are rendered.
    static QList<Shot> PluginShots();

    // Renders everything; returns the number of pictures written. *notes lists what was skipped.
    int Run(QStringList *notes);
    // Renders one widget to DIR/NAME.png; false when it could not be written or came out blank.
    bool Save(QWidget *widget, const QString &name, QString *error) const;

private:
    bool shoot(const Shot &shot, QString *note);
    QWidget *find(const QString &name, bool visibleOnly) const;
    bool runSteps(const QList<Step> &steps, QString *note);
    static bool runViewStep(const Step &step, QWidget *widget, QString *note);
    static void settle(int ms);

    CGuiMainWindow *m_window;
    const QString m_dir;
};
