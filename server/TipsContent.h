#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One page of the portal's advice pages: its heading and its body as HTML.
struct TopicPage
{
    QString title;
    QString bodyHtml; // empty when the topic has nothing to say yet
};

// The pages of one family (tips, merchants or shop), by the key the query names.
struct TopicBook
{
    QStringList keys; // in the order of the data file, for the index page
    QHash<QString, TopicPage> pages;
};

// Reads a page data file. A page starts with a line "== key | heading"; below it a line
// "## text" is a subheading, "- text" a bullet, a blank line ends a paragraph. Lines starting
// with "#" before the first page are comments. The texts are written as plain text and
// escaped here, so a page file can never inject markup.
TopicBook ParseTopicBook(const QString& text);

// The same, from a file (a resource path such as ":/pages/tips.txt").
TopicBook LoadTopicBook(const QString& path);
