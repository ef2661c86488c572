// Words the generated sample's invented card, set and artist names are made of. None of them is a
// real card's name on purpose: the sample is test data, never shown as real cards.
export const ADJECTIVES = `amber ashen astral bitter blazing bleak bright brazen briar cinder coiled copper crimson
crooked cursed dawnlit deep dire dread drifting dusk eager ebon echoing elder ember endless errant feral fervent
fickle flint forlorn frost gilded gleaming glass gloom grave grim hallowed hollow hungry idle iron jade keen
lantern lost lucid mire molten moonlit mossy murky nimble oaken obsidian pale patient quiet radiant ragged restless
rimed rust sable salt scarlet shattered silent silver sly smoldering somber spectral storm sunken swift tangled
thorned tidal twilight umber unbound verdant vile violet wandering warped weeping wild winter withered wry zealous
bronze hushed kindled lurking mirrored prowling rising roaring scorched sodden spiteful starlit stoic tireless`
  .split(/\s+/)
  .filter(Boolean);

export const NOUNS = `acolyte adept aegis altar anchor angel anthem archer augur avenger banner bard barrier
basilisk beacon behemoth blade bloom bond bramble brute burrow cairn caller captain caravan cartographer cascade
cauldron chalice champion channeler chimera circle citadel cleric colossus conclave courier covenant crawler crown
crusader cutpurse decree denizen dervish drake dreamer drifter druid duelist echo edict effigy elemental emissary
envoy ember familiar fang favor flare flock font forge gargoyle garrison geist giant glimmer golem griffin guardian
harbinger harvest hawk herald hermit hound hunter hydra idol infiltrator inquisitor jackal keeper knight lancer
lantern leviathan lich lore marauder mender mentor mimic mystic nomad oracle outcast paladin pathfinder phantom
pilgrim prowler pyre ranger ravager reaver relic revenant rider ritual rune sage salvager scholar scout seer
sentinel serpent shade shaman shepherd shield skirmisher smith soothsayer specter sphinx spire stalker steed
summoner sylph talisman tempest thrull tinker titan torrent totem trickster troll vanguard vigil visionary
wanderer ward warden weaver whisper wisp witch wraith wurm zealot`
  .split(/\s+/)
  .filter(Boolean);

export const PLACES = `the ashlands the deep the drowned vale the ember wastes the far reaches the glimmering
fen the hollow crown the iron keep the last harbor the moonfields the north wind the old roads the pale tower
the quiet marsh the red dunes the shattered isles the silver coast the sunken city the thornwood the twin peaks
the veiled sea the western gate the wild grove the winter court the forgotten vault the star choir`
  .split(/\s{2,}|\n/)
  .join(" ")
  .split(/(?= the )/)
  .map((s) => s.trim())
  .filter(Boolean);

export const VERBS = `banish blight bolster break call claim cleave conjure corrupt devour dismiss dredge drown
echo exhume flicker forge gather grasp hex hunt ignite invoke kindle lure mend pierce plunder quell raze reap
rend scatter scour sear sever shatter shelter smother spark steal stir summon sunder surge thrash topple unearth
unmake vanish wither`
  .split(/\s+/)
  .filter(Boolean);

export const SYLLABLES = `ka el ith vor an mir tha sel dra gon ri us ven ora bel zan ul kyr est ar ion yth mor
fen lia tor gal ash nir ob qua rel sha vel wyn xer ysa zor cal dae eri far gri hal ira jor kel lum nal`
  .split(/\s+/)
  .filter(Boolean);

export const TOKEN_NAMES = `Soldier Zombie Goblin Spirit Treasure Clue Food Elf Warrior Angel Saproling Beast
Human Knight Thopter Servo Bird Cat Wolf Vampire Dragon Elemental Construct Insect Snake Rat Bat Demon Golem
Plant Faerie Giant Merfolk Ox Pirate Dinosaur Squirrel Illusion Horror Eldrazi Blood Map Shard Gold Powerstone
Incubator Germ Drake Hydra Kraken Octopus Shark Fish Frog Lizard Scarecrow Sliver Minion Myr Wall Citizen
Detective Rogue Mercenary Pilot Cleric Shaman Wizard Monk Ninja Samurai Phyrexian Mutant Robot Alien Hero`
  .split(/\s+/)
  .filter(Boolean);

export const FIRST_NAMES = `Ada Bram Cora Dario Elin Fenna Goran Hilde Ivo Jana Kasimir Lena Milo Nadia Oren
Petra Quinn Rhea Soren Talia Ugo Vera Wim Xenia Yara Zeno Anouk Basil Celia Dmitri Esme Felix Greta Hugo Ines
Jonas Kira Lars Mara Niko Olga Pavel Rosa Silas Thea Udo Vesna Wanda Yusuf Zora Amos Beatrix Cyrus Delia Emil`
  .split(/\s+/)
  .filter(Boolean);

export const LAST_NAMES = `Abbot Brand Castell Dorn Ekberg Falk Graves Holm Ivers Jansen Kettle Lund Marsh
Novak Orme Pike Quarry Reyes Strand Thorne Ulm Vance Weller Yeats Zell Ashby Brook Crane Dale Ember Frost Glenn
Hale Ingram Joss Kemp Lark Moss Nash Oakes Price Rook Sable Tate Upton Vale West Wren Yarrow Ames Birch Colt`
  .split(/\s+/)
  .filter(Boolean);
