-- A card deleted on a till is a version of its own (no content), so the other tills delete it too.
ALTER TABLE karty ADD COLUMN smazana boolean NOT NULL DEFAULT false;

-- Every saved version of a category file (its codes in button order, the file's whole bytes); the
-- newest of a name is the shop's category. A version without content: the category was deleted.
CREATE TABLE kategorie (
    id          bigserial PRIMARY KEY,
    operace_id  bigint  NOT NULL REFERENCES operace (id),
    nazev       text    NOT NULL,
    obsah       text                 -- NULL: deleted
);
CREATE INDEX kategorie_nazev ON kategorie (nazev);
