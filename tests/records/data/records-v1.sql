-- A station's records file as the first layout (version 1) left it: one finished test
-- with two checks, and one update. Statements are separated by blank lines.

CREATE TABLE records ( id TEXT PRIMARY KEY, schema_version INTEGER NOT NULL, kind TEXT NOT NULL, station TEXT NOT NULL, sequence INTEGER NOT NULL, operator TEXT NOT NULL, tool TEXT NOT NULL, tool_version TEXT NOT NULL, retry_of TEXT NOT NULL DEFAULT '', port TEXT NOT NULL DEFAULT '', device TEXT NOT NULL DEFAULT '', identification TEXT NOT NULL DEFAULT '', sku TEXT NOT NULL DEFAULT '', serial TEXT NOT NULL DEFAULT '', started_utc TEXT NOT NULL, ended_utc TEXT NOT NULL DEFAULT '', utc_offset_s INTEGER NOT NULL, duration_ms INTEGER NOT NULL DEFAULT -1, outcome TEXT NOT NULL, verdict TEXT NOT NULL, error TEXT NOT NULL DEFAULT '', log TEXT NOT NULL DEFAULT '', writer_host TEXT NOT NULL DEFAULT '', writer_pid INTEGER NOT NULL DEFAULT 0, UNIQUE (station, sequence))

CREATE TABLE inputs ( record_id TEXT NOT NULL REFERENCES records(id), position INTEGER NOT NULL, role TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL, sha256 TEXT NOT NULL, PRIMARY KEY (record_id, position))

CREATE TABLE checks ( record_id TEXT NOT NULL REFERENCES records(id), position INTEGER NOT NULL, command TEXT NOT NULL, context TEXT NOT NULL, address TEXT NOT NULL, expected TEXT NOT NULL, read_value TEXT NOT NULL, outcome TEXT NOT NULL, PRIMARY KEY (record_id, position))

CREATE TABLE phases ( record_id TEXT NOT NULL REFERENCES records(id), position INTEGER NOT NULL, name TEXT NOT NULL, outcome TEXT NOT NULL, checks INTEGER NOT NULL, words INTEGER NOT NULL, first_failing_address TEXT NOT NULL, PRIMARY KEY (record_id, position))

CREATE INDEX records_started ON records (started_utc)

CREATE TRIGGER records_keep_finished_update BEFORE UPDATE ON records WHEN OLD.outcome <> 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER records_keep_finished_delete BEFORE DELETE ON records WHEN OLD.outcome <> 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER checks_keep_finished_insert BEFORE INSERT ON checks WHEN (SELECT outcome FROM records WHERE id = NEW.record_id) IS NOT 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER checks_keep_finished_update BEFORE UPDATE ON checks WHEN (SELECT outcome FROM records WHERE id = OLD.record_id) IS NOT 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER checks_keep_finished_delete BEFORE DELETE ON checks WHEN (SELECT outcome FROM records WHERE id = OLD.record_id) IS NOT 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER inputs_keep_finished_insert BEFORE INSERT ON inputs WHEN (SELECT outcome FROM records WHERE id = NEW.record_id) IS NOT 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER inputs_keep_finished_update BEFORE UPDATE ON inputs WHEN (SELECT outcome FROM records WHERE id = OLD.record_id) IS NOT 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER inputs_keep_finished_delete BEFORE DELETE ON inputs WHEN (SELECT outcome FROM records WHERE id = OLD.record_id) IS NOT 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER phases_keep_finished_insert BEFORE INSERT ON phases WHEN (SELECT outcome FROM records WHERE id = NEW.record_id) IS NOT 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER phases_keep_finished_update BEFORE UPDATE ON phases WHEN (SELECT outcome FROM records WHERE id = OLD.record_id) IS NOT 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

CREATE TRIGGER phases_keep_finished_delete BEFORE DELETE ON phases WHEN (SELECT outcome FROM records WHERE id = OLD.record_id) IS NOT 'in progress' BEGIN SELECT RAISE(ABORT, 'a finished record is never changed'); END

INSERT INTO records VALUES ('0b6c2a4e-1f1d-4c1e-9a55-3f0d1c2b3a40', 1, 'test', 'bench-7', 1, 'ann', 'tessel', '1.0', '', 'COM3', '/dev/ttyUSB0', 'KM220 V2.1', 'KM220-A', 'SN1001', '2026-11-02T08:15:00.250Z', '2026-11-02T08:15:03.750Z', 3600, 3500, 'in progress', 'none', '', '', 'bench-7', 4242)

INSERT INTO checks VALUES ('0b6c2a4e-1f1d-4c1e-9a55-3f0d1c2b3a40', 0, 'W', 'B4/00', '01FF', '000000', '', 'written')

INSERT INTO checks VALUES ('0b6c2a4e-1f1d-4c1e-9a55-3f0d1c2b3a40', 1, 'V', 'B4/00', '01FF', '000000', '000001', 'fail')

UPDATE records SET outcome = 'complete', verdict = 'fail', log = 'Validate 01FF 000001 ***' WHERE id = '0b6c2a4e-1f1d-4c1e-9a55-3f0d1c2b3a40'

INSERT INTO records VALUES ('7d1e9f00-5a5b-4b6c-8d7e-112233445566', 1, 'update', 'bench-7', 2, 'ann', 'ostrel', '2.7', '', 'COM3', '/dev/ttyUSB0', 'KM220 V2.1', '', 'SN1001', '2026-11-02T08:20:00.000Z', '2026-11-02T08:24:10.125Z', 3600, 250125, 'complete', 'pass', '', 'VERIFY PASSED', 'bench-7', 4243)

PRAGMA user_version = 1
