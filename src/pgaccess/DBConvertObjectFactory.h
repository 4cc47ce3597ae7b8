#pragma once
// Builds the conversion objects of the database behind one connection: the writer and the date
// parser, by qualified class name.

#include "pgaccess/DBUtil.h"
#include "pgaccess/RttiUtil.h"

#include <memory>
#include <string>

namespace kestrin {

class TDBConnection;
class TDBWriter;
class TUniDBWriter;
class TDateFormatParser;

class TDBConvertObjectFactory {
public:
    explicit TDBConvertObjectFactory(TDBConnection* connection = nullptr) : FConnection(connection) {}
    virtual ~TDBConvertObjectFactory() = default;
    TDBConvertObjectFactory(const TDBConvertObjectFactory&) = delete;
    TDBConvertObjectFactory& operator=(const TDBConvertObjectFactory&) = delete;

    void SetConnection(TDBConnection* connection) { FConnection = connection; }
    /// The connection the objects are built for (borrowed), or null.
    TDBConnection* Connection() const { return FConnection; }
    /// The normalised type of the connection's provider ("Postgres"); empty without connection.
    std::string GetDBType() const;

    /// The writer of the connection's type, attached to the connection. The caller includes the
    /// writer's header.
    template <class TWriter = TDBWriter, class TConnectedWriter = TUniDBWriter>
    std::unique_ptr<TWriter> CreateWriter() const {
        auto writer = TRttiUtil::CreateAs<TWriter>(GetQualifiedClassName(GetDBType(), "Writer"));
        TRttiUtil::AsType<TConnectedWriter>(writer.get())->SetConnection(FConnection);
        return writer;
    }

    template <class TParser = TDateFormatParser>
    static std::unique_ptr<TParser> CreateDateFormatParser(const std::string& dbType) {
        return TRttiUtil::CreateAs<TParser>(GetQualifiedClassName(dbType, "DateFormatParser"));
    }

    /// Rows a database record source fetches per round trip: the configured read buffer, or 50
    /// when it is 0 or less or above 65535.
    static int GetReadFetchSize(long long readBuffer);

private:
    TDBConnection* FConnection;
};

} // namespace kestrin
