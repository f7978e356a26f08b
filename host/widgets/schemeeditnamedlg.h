#ifndef CSCHEMEEDITNAMEDLG_H
#define CSCHEMEEDITNAMEDLG_H

#include "tdialog.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

// Rename dialog of a plan. OK refuses an empty name, the unchanged name and a name already
// taken, each with its text under the field; otherwise it emits sgnNameChanged and stays open
// until the owner closes it (accept()) once the rename was confirmed, so a failed rename keeps
// what the operator typed.
class CSchemeEditNameDlg : public CTDialog
{
    Q_OBJECT
public:
    explicit CSchemeEditNameDlg(QWidget *parent = nullptr);

    // Opens for the name `name` of the object `id`, names at most maxLength characters.
    void Init(int maxLength, int id, const QString &name);
    void SetExistingNames(const QStringList &names);
    void SetRefuseTexts(const QString &empty, const QString &unchanged, const QString &existing);

    QString Name() const;
    QString OldName() const;
    int Id() const;
    QString ErrorText() const;

signals:
    void sgnNameChanged(int id, const QString &newName, const QString &oldName);

public slots:
    void OnOkClicked();

private:
    void showError(const QString &text);

    QLineEdit *m_edit;
    QLabel *m_error;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QStringList m_existing;
    QString m_oldName;
    int m_id = 0;
    QString m_emptyText;
    QString m_unchangedText;
    QString m_existingText;
};

#endif // CSCHEMEEDITNAMEDLG_H
