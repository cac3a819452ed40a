// Writes transactions of 20 rows into the library file given as its argument, in the library's
// write-ahead-log mode, until it is killed, printing the number of each transaction whose commit
// has returned.
#include "samples/Database.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    samples::Database database(juce::File(juce::String::fromUTF8(argv[1])));
    if (!database.isOpen() || !database.useWriteAheadLog())
        return 1;
    auto& connection = database.getConnection();
    connection.execute("CREATE TABLE IF NOT EXISTS crash (id integer PRIMARY KEY, txn int, payload text)");
    sqlite_wrapper::Statement last(connection, "SELECT 0, coalesce(max(txn), 0) FROM crash");
    if (!connection.prepare(last) || !last.step())
        return 1;
    int transaction = last.readInt();
    last.finalize();
    const juce::String payload = juce::String::repeatedString("x", 300);
    for (;;)
    {
        ++transaction;
        database.beginTransaction(true);
        for (int row = 0; row < 20; ++row)
        {
            juce::NamedValueSet values;
            values.set("txn", transaction);
            values.set("payload", payload);
            database.insertOrFail("crash", values);
        }
        if (database.commitTransaction())
        {
            std::printf("%d\n", transaction);
            std::fflush(stdout);
        }
    }
}
