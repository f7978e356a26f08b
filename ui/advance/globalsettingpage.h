#pragma once

#include "host/widgets/tdialog.h"

#include <QString>

class CWhiteListBoxTidier;
class QPlainTextEdit;

namespace Ui {
class CGlobalSettingPage;
}

// The global settings dialog of advanced mode: blacklisting after removal and the URL,
// mini-program and public-account white lists. Page 0 shows every section; 1, 2 and 3 only the
// URL, mini-program or public-account list. Saving goes through the manager; the dialog
// closes once the server confirmed it and stays open with the edits when it failed.
class CGlobalSettingPage : public CTDialog
{
    Q_OBJECT
public:
    enum Page { AllSections = 0, UrlPage = 1, AppPage = 2, PublicPage = 3 };

    CGlobalSettingPage(QWidget *parent, const QString &planName, int page = AllSections);
    ~CGlobalSettingPage() override;

    QString PlanName() const;
    int Page() const;
    bool IsSaving() const;
    CWhiteListBoxTidier *Tidier() const { return m_tidier; }

private slots:
    void OnPBSaveClicked();
    void OnSwitchStateChecked(bool bIsChecked);
    void OnPbBlackClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool confirmUrlsThatAllowNothing(const QStringList &urls, const QString &stored);
    void initData();
    void showPage(int page);
    void onSaveSucceeded(int requestId);
    void onSaveFailed(int requestId, const QString &message);

    Ui::CGlobalSettingPage *m_ui;
    QString m_planName;
    int m_page;
    CWhiteListBoxTidier *m_tidier;
    bool m_switchOn = false;
    int m_pendingWrite = 0; // id of the settings write in flight, 0 with none
};
