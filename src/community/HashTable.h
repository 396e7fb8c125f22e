#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// A string-to-string table with a fixed number of buckets, each a singly linked chain. Put
// adds at the head of its chain without looking for the key, so a key put twice is found
// (and removed) newest first. Keys compare case-sensitively.
class THashTable
{
public:
    explicit THashTable(int bucketCount);
    ~THashTable();
    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;

    void Put(const QString& key, const QString& value);
    // The value of the newest item with key; empty text when there is none.
    QString Get(const QString& key) const;
    bool Contains(const QString& key) const { return Find(key) != nullptr; }
    // Unlinks the newest item with key; nothing when there is none.
    void Remove(const QString& key);
    void Clear();

    // The bucket of key: h = 0, then for every GBK byte b, h = rotl32(h, 2) xor b; h mod count.
    static quint32 HashOf(const QByteArray& key);
    int BucketOf(const QString& key) const;

private:
    struct THashItem
    {
        THashItem* next;
        QString key;
        QString value;
    };

    THashItem* Find(const QString& key) const;

    std::vector<THashItem*> m_buckets;
};
