#pragma once

#include <QJsonObject>
#include <QString>

// The long replay scenario: rooms owned by the account, one plan over all of them whose five
// modes carry keywords each, and text messages of which a share holds a keyword of the
// warn-only or the record-only mode (the member stays, so every message is analysed).
class CBenchScenario
{
public:
    struct Shape
    {
        int messages = 20000;
        int rooms = 50;
        int membersPerRoom = 40;
        int keywordsPerMode = 500;
        // Per mille of the messages that hold a keyword.
        int violationsPerMille = 50;
        quint32 seed = 14;
    };

    explicit CBenchScenario(const Shape &shape);

    QJsonObject Document() const { return m_document; }
    bool Write(const QString &path, QString *error) const;
    // What a correct replay leaves behind.
    int Violations() const { return m_violations; }
    int Notices() const { return m_notices; }

private:
    void build();

    const Shape m_shape;
    QJsonObject m_document;
    int m_violations = 0;
    int m_notices = 0;
};
