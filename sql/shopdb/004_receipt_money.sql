-- The money of each receipt as its till made it once, in whole hellers (the archived account's
-- sums and payment): what the shop report counts, never recomputed from the lines.
CREATE TABLE uctenky (
    operace_id    bigint PRIMARY KEY REFERENCES operace (id),
    celkem        numeric(24, 4) NOT NULL,  -- the sum of the lines
    bez_sazby     numeric(24, 4) NOT NULL,  -- the lines without a VAT rate
    platba        text NOT NULL,            -- hotove, karta, qr
    zaokrouhleni  numeric(24, 4) NOT NULL   -- the cash rounding; celkem + zaokrouhleni changed hands
);

-- Per receipt and VAT rate: its gross, base and VAT as the receipt printed them.
CREATE TABLE uctenky_dph (
    operace_id  bigint  NOT NULL REFERENCES operace (id),
    sazba       integer NOT NULL,  -- the rate's number, 1..5
    procent     text    NOT NULL,  -- the rate in per cent as the till had it
    obrat       numeric(24, 4) NOT NULL,
    zaklad      numeric(24, 4) NOT NULL,
    dph         numeric(24, 4) NOT NULL,
    PRIMARY KEY (operace_id, sazba)
);
