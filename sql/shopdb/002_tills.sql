-- Each till's name belongs to one data folder: a second folder under the same name would have its
-- operations taken for the first one's (the same ids) and dropped.
CREATE TABLE pokladny (
    nazev       text PRIMARY KEY,
    identita    text NOT NULL,   -- the data folder's own random id
    zalozeno    timestamptz NOT NULL DEFAULT now()
);
