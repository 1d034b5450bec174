// Probe: a table of every value type, made by the tests in their own database.
#pragma once

#include "kxb/KXBRdbmsTran.h"
#include "sqbind/ASDouble.h"
#include "sqbind/ASGuid.h"
#include "sqbind/ASInt.h"
#include "sqbind/ASInt64.h"
#include "sqbind/ASRecord.h"
#include "sqbind/ASStr.h"
#include "sqbind/ASTime.h"
#include "sqbind/ASVStr.h"

// Maps one row of the Probe table to typed fields: domain() pairs column names with members, and
// create() must run before a test reads or writes a Probe.
class Probe : public ASRecord {
 public:
  Probe() : ASRecord(domain()) {}
  static const ASDomain& domain() {
    static const ASDomain d("Probe",
                            {ASColumnOf<&Probe::id>("id"), ASColumnOf<&Probe::guid>("guid"),
                             ASColumnOf<&Probe::number>("number"), ASColumnOf<&Probe::big>("big"),
                             ASColumnOf<&Probe::fixed>("fixed"), ASColumnOf<&Probe::text>("text"),
                             ASColumnOf<&Probe::real>("real"), ASColumnOf<&Probe::time>("time")},
                            {0});
    return d;
  }
  // Creates the table in the current test database.
  static void create() {
    KXB::KXBRdbmsTran tran;
    // The binary collation compares texts by code and counts trailing spaces. The unique key on
    // guid still admits many rows whose guid is NULL, which the bulk inserts in QueryTest need.
    // The backticks keep real from being read as a type name.
    tran->Execute(
        "CREATE TABLE Probe (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, guid BINARY(16) NULL, "
        "number INT NULL, big BIGINT NULL, fixed CHAR(8) NULL, text VARCHAR(40) NULL, `real` DOUBLE NULL, "
        "time DATETIME NULL, UNIQUE KEY Probe_guid (guid)) "
        "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_nopad_bin");
    tran.commit();
  }

  ASInt id;
  ASGuid guid;
  ASInt number;
  ASInt64 big;
  ASStr fixed;
  ASVStr text;
  ASDouble real;
  ASTime time;
};
