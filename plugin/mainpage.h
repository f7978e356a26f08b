#pragma once

#include <QWidget>

namespace Ui {
class CMainPage;
}

// The page handed to the host: holds the advanced-mode page and fans the start and stop of
// work out to the event hub, the rule database and the advanced manager. Its lifetime bounds
// the hub's and the manager's.
class CMainPage : public QWidget
{
    Q_OBJECT
public:
    explicit CMainPage(QWidget *parent = nullptr);
    ~CMainPage() override;

    void StartWork();
    void StopWork();

    bool IsRoomCfged(const QString &roomId) const;
    bool IsUserCfged(const QString &userId) const;
    void ShowRoomCfgPage(const QString &roomId);
    void ShowUserCfgPage(const QString &userId);

private:
    Ui::CMainPage *ui;
};
