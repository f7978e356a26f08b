#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <vector>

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
        // Members shared among rooms: each of `members` is in `roomsPerMember` rooms (0: every
        // room has membersPerRoom of its own).
        int members = 0;
        int roomsPerMember = 1;
        // The plan's option on the same content across rooms (count 0: off).
        int crossRoomCount = 0;
        int crossRoomS = 0;
        int crossRoomMode = 5;
        // Pictures spread evenly among the messages, alternately a poster of an ad and a benign
        // one (files in the scenario's folder); with any, the record-only mode holds the ad's
        // keyword.
        int pictures = 0;
        // The plan checks pictures for QR codes (record only) and reads their text.
        bool qrCodes = false;
        bool pictureText = true;
    };

    static const char *AdPosterFile() { return "bench_ad.png"; }
    static const char *BenignPosterFile() { return "bench_benign.png"; }
    static QString AdKeyword();

    explicit CBenchScenario(const Shape &shape);

    // Written as it goes: a million events would not fit one JSON document in memory twice.
    bool Write(const QString &path, QString *error) const;
    // What a correct replay leaves behind.
    int Violations() const { return m_violations; }
    int Notices() const { return m_notices; }

private:
    struct Event
    {
        int room = 0;
        QString member;
        QString text;
        QString picture; // a picture message with this file instead of the text
    };

    void build();
    QString memberOf(int room, int index) const;

    const Shape m_shape;
    QJsonObject m_head; // everything but the events
    std::vector<Event> m_events;
    int m_violations = 0;
    int m_notices = 0;
};
