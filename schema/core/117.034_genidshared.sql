-- One value at a time no longer waits in line: it is the sequence's own
-- nextval under the shared lock, and only a block of several values takes
-- the lock alone. Every save drew its number under one exclusive lock, so
-- under load all saves of all servers queued there.

--@ postgres
SET TERM ^ ;
create or replace function gen_id(seqname text, step bigint) returns bigint language plpgsql as $$
declare
  cur bigint;
  called boolean;
begin
  if step = 0 then
    execute format('select last_value, is_called from %I', lower(seqname)) into cur, called;
    return case when called then cur else cur - 1 end;
  end if;
  if step = 1 then
    -- A block reservation reads and sets the value in two steps; the shared
    -- lock keeps a single nextval out of that gap.
    perform pg_advisory_lock_shared(7411, hashtext(lower(seqname)));
    begin
      cur := nextval(lower(seqname)::regclass);
    exception when others then
      perform pg_advisory_unlock_shared(7411, hashtext(lower(seqname)));
      raise;
    end;
    perform pg_advisory_unlock_shared(7411, hashtext(lower(seqname)));
    return cur;
  end if;
  perform pg_advisory_lock(7411, hashtext(lower(seqname)));
  begin
    execute format('select last_value, is_called from %I', lower(seqname)) into cur, called;
    if not called then
      cur := cur - 1;
    end if;
    cur := cur + step;
    perform setval(lower(seqname)::regclass, cur, true);
  exception when others then
    perform pg_advisory_unlock(7411, hashtext(lower(seqname)));
    raise;
  end;
  perform pg_advisory_unlock(7411, hashtext(lower(seqname)));
  return cur;
end $$^
SET TERM ; ^
