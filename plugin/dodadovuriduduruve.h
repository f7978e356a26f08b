#pragma once

#include "host/imainpageinterfacepro.h"

#include <QObject>
#include <QString>
#include <QStringList>

class CMainPage;

// The plug-in object the host loads: hands out the main page and passes every host call on
// to it. Holds nothing but the page and the style name.
class CDODadoVuriduDuruve : public QObject, public IMainPageInterfacePro
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IMainPageInterfacePro_iid FILE "dodadovuriduduruve.json")
    Q_INTERFACES(IMainPageInterfacePro)
public:
    CDODadoVuriduDuruve();
    ~CDODadoVuriduDuruve() override;

    void Release() override;
    QWidget *mainPage() override;
    void SetStyleSheet(const QString &styleName) override;
    void StartWork() override;
    void StopWork() override;
    void DoWork(const QJsonObject &request) override;

    virtual bool IsRoomCfged(const QString &roomId);
    virtual void ShowRoomCfgPage(const QString &roomId);
    virtual bool IsUserCfged(const QString &userId);
    virtual void ShowUserCfgPage(const QString &userId);

    // The current style's sheet from the resources; empty when there is none.
    static QString StyleSheet();

    // For a host that paces its input (the stand-in host's replay): blocks until no message
    // analysis is running or waiting, at most msecs (< 0: no limit). True when none is.
    Q_INVOKABLE bool WaitForIdle(int msecs);

private:
    CMainPage *page();
    void DealRoomIsCfged(const QStringList &roomIds);

    CMainPage *m_mainPage = nullptr;
    static QString m_styleName;
};
