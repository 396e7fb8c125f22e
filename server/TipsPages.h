#pragma once

class HttpListener;

// The advice pages the task catalogue points at: wedding tips (/soft/tips.php?t=topic),
// what to look for in each kind of merchant (/merchant/?c=kind) and in each kind of
// wedding purchase (/shop/?c=kind). Without a query each answers with its index; an unknown
// key answers 404. The texts live in the page files under pages/, built in as resources.
void AddTopicPages(HttpListener& server);
