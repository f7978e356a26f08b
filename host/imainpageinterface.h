#pragma once

#include <QJsonObject>
#include <QString>

class QWidget;

// What the desktop host asks of a page plug-in: its page, the work period, requests of
// other plug-ins. The order of the virtual operations is part of the host's contract.
class IMainPageInterface
{
public:
    virtual ~IMainPageInterface() = default;

    virtual void Release() = 0;
    virtual QWidget *mainPage() = 0;
    virtual void SetStyleSheet(const QString &styleName) = 0;
    virtual void StartWork() = 0;
    virtual void StopWork() = 0;
    virtual void DoWork(const QJsonObject &request) { Q_UNUSED(request) }
};
