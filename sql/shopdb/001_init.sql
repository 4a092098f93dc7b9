-- The shop database of tills that share their stock, cards and takings. Each till keeps its data
-- folder as its own complete copy; this database learns every finished operation of each till.

-- One row per operation of a till: the till's name and the operation's number are its id, unique,
-- so an operation sent twice is stored once.
CREATE TABLE operace (
    id          bigserial PRIMARY KEY,
    pokladna    text      NOT NULL,
    cislo       bigint    NOT NULL,
    druh        text      NOT NULL,   -- Prodej, ZAPLACENO, STORNO, VRÁCENÍ, Zrušit, Karta, Uzávěrka ...
    uctenka     integer   NOT NULL DEFAULT 0,
    okamzik     timestamp NOT NULL,   -- the till's local time of the operation
    zapsano     timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT operace_jednou UNIQUE (pokladna, cislo)
);

-- The lines of each receipt (a storno's and a refund's quantities negative).
CREATE TABLE polozky (
    operace_id  bigint  NOT NULL REFERENCES operace (id),
    poradi      integer NOT NULL,
    kod         text    NOT NULL,
    nazev       text    NOT NULL,
    mnozstvi    numeric(24, 4) NOT NULL,
    cena        numeric(24, 4) NOT NULL,
    sazba       integer NOT NULL,        -- the VAT rate's number, 1..5
    procent     text    NOT NULL,        -- the rate in per cent as the till had it ("21")
    castka      numeric(24, 4) NOT NULL, -- quantity x price as the till's account gave it
    PRIMARY KEY (operace_id, poradi)
);

-- Stock as movements, never as levels: a card's stock is the sum of its movements.
CREATE TABLE pohyby (
    id          bigserial PRIMARY KEY,
    operace_id  bigint  NOT NULL REFERENCES operace (id),
    kod         text    NOT NULL,
    mnozstvi    numeric(24, 4) NOT NULL,
    druh        text    NOT NULL         -- prodej, vraceni, inventura (the level saved in the warehouse)
);
CREATE INDEX pohyby_kod ON pohyby (kod);

-- Every saved version of a card (its whole file); the newest of a code is the shop's card. Tills
-- take the versions after the last one they took.
CREATE TABLE karty (
    id          bigserial PRIMARY KEY,
    operace_id  bigint  NOT NULL REFERENCES operace (id),
    kod         text    NOT NULL,
    obsah       text    NOT NULL
);
CREATE INDEX karty_kod ON karty (kod);
