/*
 * Opens one MySQL connection and runs SQL on it as prepared statements, cached in statements_ by
 * their exact text. Execute takes a finished text, while Insert, Update and Delete build theirs
 * from a record; they pass it with pointers to the values to RunKeyed, which gets a statement from
 * Acquire and lets Run bind and execute it. Failures go through FailConnection or FailStatement,
 * which set broken_ when the connection is lost and then throw.
 */
#include "sqbind/ASSession.h"

#include <mysql.h>
#include <errmsg.h>
#include <mysqld_error.h>

#include <cstring>
#include <mutex>

#include "Prepared.h"
#include "StatementKind.h"
#include "sqbind/ASRecord.h"

using sqbind_detail::Prepared;
using sqbind_detail::isPlainSelect;

namespace {

// Enough for every statement text a process uses again and again; texts that vary
// (IN lists of different lengths) would otherwise grow the cache without end.
constexpr std::size_t kMaxCachedStatements = 256;

void initLibraryOnce() {
  static std::once_flag once;
  // mysql_library_init is not thread-safe; mysql_init would call it unguarded.
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// An empty setting is passed as a null pointer, which tells the client library to use its default,
// or for the database to select none.
const char* orNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

ASSession::ASSession(const KXB::KXBRdbmsSettings& settings) {
  initLibraryOnce();
  mysql_ = mysql_init(nullptr);
  if (!mysql_) throw AException(CR_OUT_OF_MEMORY, "HY000", "sqbind: out of memory");
  // Automatic reconnect stays off: a silent new connection would lose the open transaction and the
  // prepared statements while the caller carried on.
  my_bool reconnect = 0;
  mysql_options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &settings.connectTimeout);
  mysql_options(mysql_, MYSQL_OPT_READ_TIMEOUT, &settings.readTimeout);
  mysql_options(mysql_, MYSQL_OPT_WRITE_TIMEOUT, &settings.writeTimeout);
  mysql_options(mysql_, MYSQL_OPT_RECONNECT, &reconnect);
  mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // Strict mode turns values that do not fit into errors instead of adjusted data. The UTC zone
  // matches ASTime, which converts with gmtime_r and timegm.
  mysql_options(mysql_, MYSQL_INIT_COMMAND,
                "SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ZERO_DATE,NO_ZERO_IN_DATE,"
                "ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION', time_zone = '+00:00'");
  // CLIENT_FOUND_ROWS makes an UPDATE report matched rows, not changed ones: setting a column to
  // the value it already has counts 1, not 0. Update relies on this to tell whether the row
  // exists.
  if (!mysql_real_connect(mysql_, orNull(settings.host), settings.user.c_str(), orNull(settings.password),
                          orNull(settings.database), settings.port, orNull(settings.socket),
                          CLIENT_FOUND_ROWS)) {
    // The error is read before mysql_close, which frees the handle that holds it. The destructor
    // does not run when a constructor throws, so the handle is closed here.
    AException e(mysql_errno(mysql_), mysql_sqlstate(mysql_), mysql_error(mysql_));
    mysql_close(mysql_);
    throw e;
  }
}

ASSession::~ASSession() {
  statements_.clear();  // statements first: they belong to the connection
  mysql_close(mysql_);
}

bool ASSession::IsConnectionLoss(unsigned int code) noexcept {
  switch (code) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_CONNECTION_ERROR:
    case ER_CONNECTION_KILLED:
    case ER_SERVER_SHUTDOWN:
    case 4031:  // ER_CLIENT_INTERACTION_TIMEOUT: the server dropped an idle connection
      return true;
    default:
      return false;
  }
}

// Other errors, such as a duplicate key, leave the connection usable and the flag untouched.
// Nothing here sets the flag back to false.
void ASSession::NoteError(unsigned int code) noexcept {
  if (IsConnectionLoss(code)) broken_ = true;
}

// Does not return: callers such as Acquire rely on the throw and would otherwise go on with a null
// statement.
void ASSession::FailConnection() {
  unsigned int code = mysql_errno(mysql_);
  NoteError(code);
  throw AException(code, mysql_sqlstate(mysql_), mysql_error(mysql_));
}

// Errors of prepared statements are kept in the statement handle, so they are read from there and
// not from the connection.
void ASSession::FailStatement(Prepared& statement) {
  unsigned int code = mysql_stmt_errno(statement.stmt);
  NoteError(code);
  throw AException(code, mysql_stmt_sqlstate(statement.stmt), mysql_stmt_error(statement.stmt));
}

// For commands without a result set only: no rows are fetched here, and unread ones would make the
// next command fail as out of sync.
void ASSession::Query(const char* sql) {
  if (mysql_real_query(mysql_, sql, std::strlen(sql)) != 0) FailConnection();
}

void ASSession::Begin(bool readCommitted) {
  // Without SESSION or GLOBAL the level applies to the next transaction only, so this must come
  // before START TRANSACTION.
  if (readCommitted) Query("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
  Query("START TRANSACTION");
}

void ASSession::Commit() {
  if (mysql_commit(mysql_) != 0) FailConnection();
}

void ASSession::Rollback() {
  if (mysql_rollback(mysql_) != 0) FailConnection();
}

unsigned long ASSession::ConnectionId() const { return mysql_thread_id(mysql_); }

// Returns an idle cached statement, or prepares a new one. The caller must keep owned alive while
// it uses the reference. A later Acquire of another text may erase idle cached statements, so run
// the statement first or have it marked busy.
Prepared& ASSession::Acquire(const std::string& sql, std::unique_ptr<Prepared>& owned) {
  auto it = statements_.find(sql);
  if (it != statements_.end() && !it->second->busy) return *it->second;

  MYSQL_STMT* stmt = mysql_stmt_init(mysql_);
  if (!stmt) FailConnection();
  auto prepared = std::make_unique<Prepared>(stmt);
  // On failure FailStatement reads the error first; then the unwinding destroys prepared and
  // closes the statement.
  if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) FailStatement(*prepared);
  // The bind entries hold pointers into the slots, so resizing a slot vector after binding would
  // leave them dangling.
  prepared->params.resize(mysql_stmt_param_count(stmt));
  prepared->paramSlots.resize(prepared->params.size());
  prepared->results.resize(mysql_stmt_field_count(stmt));
  prepared->resultSlots.resize(prepared->results.size());

  if (it != statements_.end()) {  // the cached one is busy with an open cursor
    owned = std::move(prepared);
    return *owned;
  }
  // A full cache drops all its idle statements at once. Busy ones stay because a cursor still
  // reads from them, so the map can grow past the limit while many cursors are open.
  if (statements_.size() >= kMaxCachedStatements) {
    for (auto i = statements_.begin(); i != statements_.end();)
      i = i->second->busy ? std::next(i) : statements_.erase(i);
  }
  Prepared& ref = *prepared;
  statements_.emplace(sql, std::move(prepared));
  return ref;
}

// Binds the values in order and executes. The library gets pointers into the ASValue objects, not
// copies, so these must stay alive and unchanged until mysql_stmt_execute returns.
void ASSession::Run(Prepared& statement, const std::vector<const ASValue*>& params, bool readOnly) {
  if (params.size() != statement.params.size())
    throw AException("sqbind: " + std::to_string(params.size()) + " values for " +
                     std::to_string(statement.params.size()) + " parameters");
  if (!params.empty()) {
    // Clears what the last run left. BindParam sets is_null only for a NULL value, so without this
    // a parameter that was NULL once would be sent as NULL again.
    std::memset(statement.params.data(), 0, sizeof(MYSQL_BIND) * statement.params.size());
    for (std::size_t i = 0; i < params.size(); ++i)
      params[i]->BindParam(statement.params[i], statement.paramSlots[i]);
    if (mysql_stmt_bind_param(statement.stmt, statement.params.data())) FailStatement(statement);
  }
  // Counted before it runs: a write that failed half-way may still have changed data.
  if (!readOnly) ++writes_;
  if (mysql_stmt_execute(statement.stmt) != 0) FailStatement(statement);
  // No result columns means the statement returned no rows to fetch, so its counters are final
  // now.
  if (statement.results.empty()) {
    rowsAffected_ = mysql_stmt_affected_rows(statement.stmt);
    insertId_ = static_cast<long long>(mysql_stmt_insert_id(statement.stmt));
  }
}

std::uint64_t ASSession::Execute(std::string_view sql,
                                 std::initializer_list<std::reference_wrapper<const ASValue>> values) {
  // Only addresses are collected. Temporaries in the caller's list are fine, as they live until
  // the whole call expression ends.
  std::vector<const ASValue*> params;
  params.reserve(values.size());
  for (const ASValue& v : values) params.push_back(&v);
  return RunKeyed(std::string(sql), params, isPlainSelect(sql));
}

std::uint64_t ASSession::Execute(std::string_view sql, const std::vector<const ASValue*>& values) {
  return RunKeyed(std::string(sql), values, isPlainSelect(sql));
}

std::uint64_t ASSession::RunKeyed(const std::string& sql, const std::vector<const ASValue*>& params,
                                  bool readOnly) {
  // Declared here so that a private statement outlives Run and the reading of its result, and is
  // closed on return.
  std::unique_ptr<Prepared> owned;
  Prepared& statement = Acquire(sql, owned);
  Run(statement, params, readOnly);
  if (!statement.results.empty()) {
    // Rows nobody asked for, read to their end all the same: an error can come after the
    // first rows (a locking read that deadlocks on a later row, after which the server
    // has rolled the transaction back), and freeing them unread would lose it.
    if (mysql_stmt_store_result(statement.stmt) != 0) {
      // The error must be read before mysql_stmt_free_result, which resets it. The result is still
      // freed, so that a cached statement can run again.
      try {
        FailStatement(statement);
      } catch (...) {
        mysql_stmt_free_result(statement.stmt);
        throw;
      }
    }
    mysql_stmt_free_result(statement.stmt);
  }
  return rowsAffected_;
}

// Writes the columns that hold a value or were assigned, then clears the assigned marks. If the
// insert throws, the marks stay.
void ASSession::Insert(ASRecord& record) {
  const ASDomain& d = record.Domain();
  std::string sql = "INSERT INTO " + d.QuotedTable() + " (";
  std::string values;
  std::vector<const ASValue*> params;
  params.reserve(d.Size());
  for (std::size_t i = 0; i < d.Size(); ++i) {
    const ASValue& v = record.Value(i);
    // An untouched NULL column is left out so that the server fills in its default or
    // auto-increment value; a column assigned NULL on purpose is sent as NULL.
    if (!v.IsAssigned() && v.IsNull()) continue;
    if (!params.empty()) {
      sql += ", ";
      values += ", ";
    }
    sql += d.QuotedColumn(i);
    values += '?';
    params.push_back(&v);
  }
  // With no columns at all this gives INSERT INTO `T` () VALUES (), which MySQL accepts as a row
  // of defaults.
  sql += ") VALUES (" + values + ')';
  RunKeyed(sql, params);
  record.ClearAssigned();
}

namespace {

// " WHERE `k1` = ? AND `k2` = ?" with the key values appended to params.
void appendKey(const ASRecord& record, std::string& sql, std::vector<const ASValue*>& params) {
  const ASDomain& d = record.Domain();
  // Without a key there would be no WHERE, and the statement would touch the whole table.
  if (d.Key().empty()) throw AException("sqbind: " + d.Table() + " has no key");
  for (std::size_t n = 0; n < d.Key().size(); ++n) {
    std::size_t k = d.Key()[n];
    // In SQL a comparison with NULL is never true, so such a key would silently match no row.
    if (record.Value(k).IsNull())
      throw AException("sqbind: key column " + std::string(d.Column(k).name) + " of " + d.Table() + " is NULL");
    sql += n ? " AND " : " WHERE ";
    sql += d.QuotedColumn(k) + " = ?";
    params.push_back(&record.Value(k));
  }
}

}  // namespace

// Writes the assigned non-key columns of the row with the record's key and returns the number of
// rows matched.
std::uint64_t ASSession::Update(ASRecord& record) {
  const ASDomain& d = record.Domain();
  std::string sql = "UPDATE " + d.QuotedTable() + " SET ";
  std::vector<const ASValue*> params;
  params.reserve(d.Size());
  for (std::size_t i = 0; i < d.Size(); ++i) {
    // Key columns go into the WHERE clause only, so an assigned key value selects another row
    // instead of renaming this one.
    if (d.IsKey(i) || !record.Value(i).IsAssigned()) continue;
    if (!params.empty()) sql += ", ";
    sql += d.QuotedColumn(i) + " = ?";
    params.push_back(&record.Value(i));
  }
  // For key `k1` this gives SET `k1` = `k1`, which changes nothing but still counts the matched
  // row. A table without a key skips this and is refused by appendKey.
  if (params.empty() && !d.Key().empty()) {
    // Nothing to write: still answer whether the row exists.
    sql += d.QuotedColumn(d.Key()[0]) + " = " + d.QuotedColumn(d.Key()[0]);
  }
  // Comes after the SET list because params must follow the order of the question marks in the
  // text.
  appendKey(record, sql, params);
  std::uint64_t matched = RunKeyed(sql, params);
  record.ClearAssigned();
  return matched;
}

std::uint64_t ASSession::Delete(const ASRecord& record) {
  std::string sql = "DELETE FROM " + record.Domain().QuotedTable();
  std::vector<const ASValue*> params;
  appendKey(record, sql, params);
  return RunKeyed(sql, params);
}
