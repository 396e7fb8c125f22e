/*
 * Implements the chained table. A key is encoded to GBK, hashed by rotate-and-xor, and reduced
 * modulo the bucket count to pick its chain. Put, Find and Remove each work on that one chain
 * only. The destructor frees every item through Clear.
 */
#include "community/HashTable.h"

#include "base/Gbk.h"

// A count below 1 becomes 1, so the modulo in BucketOf never divides by zero.
THashTable::THashTable(int bucketCount) : m_buckets(std::size_t(qMax(1, bucketCount)), nullptr) {}

THashTable::~THashTable()
{
    Clear();
}

quint32 THashTable::HashOf(const QByteArray& key)
{
    quint32 hash = 0;
    for (const char byte : key)
        hash = ((hash << 2) | (hash >> 30)) ^ quint8(byte);
    return hash;
}

int THashTable::BucketOf(const QString& key) const
{
    return int(HashOf(Gbk::encode(key)) % quint32(m_buckets.size()));
}

void THashTable::Put(const QString& key, const QString& value)
{
    THashItem*& head = m_buckets[std::size_t(BucketOf(key))];
    head = new THashItem{head, key, value};
}

THashTable::THashItem* THashTable::Find(const QString& key) const
{
    for (THashItem* item = m_buckets[std::size_t(BucketOf(key))]; item; item = item->next) {
        if (item->key == key)
            return item;
    }
    return nullptr;
}

QString THashTable::Get(const QString& key) const
{
    const THashItem* item = Find(key);
    return item ? item->value : QString();
}

void THashTable::Remove(const QString& key)
{
    // Walking a pointer to the link, not to the item, lets a chain's head and its inner items be
    // unlinked the same way.
    THashItem** link = &m_buckets[std::size_t(BucketOf(key))];
    while (*link) {
        THashItem* item = *link;
        if (item->key == key) {
            *link = item->next;
            delete item;
            return;
        }
        link = &item->next;
    }
}

void THashTable::Clear()
{
    for (THashItem*& head : m_buckets) {
        while (head) {
            THashItem* next = head->next;
            delete head;
            // Each head is left null as its chain is freed, so the table is empty and still usable
            // after Clear.
            head = next;
        }
    }
}
