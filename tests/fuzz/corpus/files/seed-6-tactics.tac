6# The team's tactics, for the 4-3-3 of formation.conf.
#
# This is the readable source of becrazy.conf; tools/mktactics checks it and makes the
# scrambled file from it (see README.md). "#" starts a comment to the end of the line.
#
# Coordinates: metres, the own team always attacks towards +x, the left touch line is
# y = -34, the opponents' goal line x = 52.5. Directions in degrees from +x towards +y.
#
# How the roles get their players, as every player sees it on its own:
#   (bowner (pvar 1))          role 1 := the player who has the ball (or will have it)
#   (in (pvar 2) REGION)       role 2 := this player when it stands in the region, else
#                              the teammate in the region nearest to this player
# A binding that finds nobody does not make its and-group false, so a stage that needs
# the player also tests something that is false without him (a region around him, a
# count of teammates). Only the players named in stage 0 can start a tactic; all others
# keep playing as usual. End conditions are tested every cycle: succ, fail, else.

# --- Wing attack on the left: the left forward takes the ball to the corner and crosses.
(tactic (name "left wing") (pnum 2)
  (condition (and (bowner our 0) (bpos (rec (pt 5 -34) (pt 38 -8)))))
  (stagenum 2) (priority 1.0)
  # Stage 0: whoever has the ball plays it to the left forward high on the wing, when
  # he is not the one on the ball already and has at most one opponent near him.
  (30 (condition (and (bowner (pvar 1))
                      (in (pvar 2) (rec (pt 25 -34) (pt 50 -16)))
                      (not (bowner (pvar 2)))
                      (ppos opp 0 0 1 (arc (pvar 2 0) 0 6 0 360))))
      (do (pvar 1) (pass (pvar 2)))
      (do (pvar 2) (pos (rec (pt 36 -30) (pt 46 -20)))))
  # Stage 1: the winger has it: he dribbles towards the goal line, the centre forward
  # goes to the near post and the winger crosses to him.
  (25 (condition (and (bowner (pvar 2))
                      (in (pvar 3) (rec (pt 30 -12) (pt 50 12)))
                      (ppos our 0 1 11 (rec (pt 30 -12) (pt 50 12)))))
      (do (pvar 2) (dribble (rec (pt 44 -24) (pt 50 -14))))
      (do (pvar 3) (pos (tri (pt 42 -8) (pt 48 -2) (pt 40 2)))))
  (succ (condition (bpos (rec (pt 40 -12) (pt 52.5 12)))))
  (fail (condition (bowner opp 0)))
  (else (condition (bpos (rec (pt -52.5 -34) (pt 0 34))))))

# --- The same on the right.
(tactic (name "right wing") (pnum 2)
  (condition (and (bowner our 0) (bpos (rec (pt 5 8) (pt 38 34)))))
  (stagenum 2) (priority 1.0)
  (30 (condition (and (bowner (pvar 1))
                      (in (pvar 2) (rec (pt 25 16) (pt 50 34)))
                      (not (bowner (pvar 2)))
                      (ppos opp 0 0 1 (arc (pvar 2 0) 0 6 0 360))))
      (do (pvar 1) (pass (pvar 2)))
      (do (pvar 2) (pos (rec (pt 36 20) (pt 46 30)))))
  (25 (condition (and (bowner (pvar 2))
                      (in (pvar 3) (rec (pt 30 -12) (pt 50 12)))
                      (ppos our 0 1 11 (rec (pt 30 -12) (pt 50 12)))))
      (do (pvar 2) (dribble (rec (pt 44 14) (pt 50 24))))
      (do (pvar 3) (pos (tri (pt 42 8) (pt 40 -2) (pt 48 2)))))
  (succ (condition (bpos (rec (pt 40 -12) (pt 52.5 12)))))
  (fail (condition (bowner opp 0)))
  (else (condition (bpos (rec (pt -52.5 -34) (pt 0 34))))))

# --- Switch of play: the ball is crowded on the left of midfield; play it across to a
# free teammate on the right, who waits for it where he stands.
(tactic (name "switch right") (pnum 2)
  (condition (and (bowner our 0)
                  (bpos (rec (pt -25 -34) (pt 25 -10)))
                  (ppos opp 0 3 11 (arc (pt ball) 0 12 0 360))))
  (stagenum 1) (priority 0.8)
  (15 (condition (and (bowner (pvar 1))
                      (in (pvar 2) (rec (pt -25 8) (pt 30 34)))
                      (ppos opp 0 0 0 (arc (pvar 2 0) 0 7 0 360))))
      (do (pvar 1) (pass (pvar 2)))
      (do (pvar 2) (pos (pvar 2 0))))
  (succ (condition (bowner (pvar 2))))
  (fail (condition (bowner opp 0)))
  (else (condition (false))))

# --- And from the right to the left.
(tactic (name "switch left") (pnum 2)
  (condition (and (bowner our 0)
                  (bpos (rec (pt -25 10) (pt 25 34)))
                  (ppos opp 0 3 11 (arc (pt ball) 0 12 0 360))))
  (stagenum 1) (priority 0.8)
  (15 (condition (and (bowner (pvar 1))
                      (in (pvar 2) (rec (pt -25 -34) (pt 30 -8)))
                      (ppos opp 0 0 0 (arc (pvar 2 0) 0 7 0 360))))
      (do (pvar 1) (pass (pvar 2)))
      (do (pvar 2) (pos (pvar 2 0))))
  (succ (condition (bowner (pvar 2))))
  (fail (condition (bowner opp 0)))
  (else (condition (false))))

# --- Press after the opponents' goal kick: their back or keeper has the ball deep in
# their half; the two wide forwards close the passing lanes to the wings and the
# centre forward runs at the ball.
(tactic (name "press goal kick") (pnum 3)
  (condition (and (bowner opp 0) (bpos (rec (pt 30 -20) (pt 52.5 20)))))
  (stagenum 1) (priority 0.9)
  (40 (condition (and (in (pvar 1) (rec (pt 10 -30) (pt 45 -8)))
                      (in (pvar 2) (rec (pt 10 8) (pt 45 30)))
                      (in (pvar 3) (rec (pt 5 -7) (pt 45 7)))))
      (do (pvar 1) (pos (rec (pt 34 -20) (pt 40 -12))))
      (do (pvar 2) (pos (rec (pt 34 12) (pt 40 20))))
      (do (pvar 3) (pos ((ball x -2) (ball y 0)))))
  (succ (condition (bowner our 0)))
  (fail (condition (bpos (rec (pt -52.5 -34) (pt 20 34)))))
  (else (condition (false))))

# --- Safety first in the own third under pressure: no dribbling; the holding midfielder
# shows himself ahead of the ball on its left and an inside midfielder on its right.
(tactic (name "safety first") (pnum 3)
  (condition (and (bowner our 0)
                  (bpos (rec (pt -52.5 -34) (pt -30 34)))
                  (ppos opp 0 1 11 (arc (pt ball) 0 8 0 360))))
  (stagenum 1) (priority 0.7)
  (12 (condition (and (bowner (pvar 1))
                      (in (pvar 2) (rec (pt -40 -20) (pt -10 -2)))
                      (in (pvar 3) (rec (pt -40 2) (pt -10 20)))))
      (dont (pvar 1) (dribble (pt ball)))
      (do (pvar 2) (pos (arc (pt ball) 10 16 270 60)))
      (do (pvar 3) (pos (arc (pt ball) 10 16 30 60))))
  (succ (condition (bpos (rec (pt -25 -34) (pt 52.5 34)))))
  (fail (condition (bowner opp 0)))
  (else (condition (false))))
