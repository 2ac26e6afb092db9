
‰
kinds.protokinds"Å
Scalars
d (Rd
f (Rf
i64 (Ri64
u64 (Ru64
i32 (Ri32
fx64 (Rfx64
fx32 (Rfx32
b (Rb
s	 (	Rs
by (Rby
u32 (Ru32
e (2.kinds.LevelRe
sf32 (Rsf32
sf64 (Rsf64
si32 (Rsi32
si64 (Rsi64$
withdefault (:42Rwithdefault
named (	:helloRnamed(
level (2.kinds.Level:HIGHRlevel
packed (BRpacked
loose (Rloose/
names (2.kinds.Scalars.NamesEntryRnames*
inner (2.kinds.Scalars.InnerRinner8

NamesEntry
key (Rkey
value (	Rvalue:8
Inner
v (Rv*d…".
Holder2$
extra.kinds.Scalarsd (Rextra*
Level
LOW
HIGH